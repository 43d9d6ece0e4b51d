#pragma once
// The command tree's root and the program's entry point.
#include <memory>
#include <string>
#include <vector>

namespace cli {
class Command;
}

namespace commands {

// The whole command tree of orvasse: root, check with every check, version.
std::unique_ptr<cli::Command> NewRootCmd();

// Runs the command tree on the process arguments (without the program name).
void Execute(const std::vector<std::string>& args);

}  // namespace commands
