#pragma once
// The completion command with one subcommand per shell, and the hidden commands the scripts call.
#include <memory>
#include <string>

namespace cli {

class Command;

// "completion bash|zsh|fish|powershell": writes the script for program.
std::unique_ptr<Command> NewCompletionCommand(const std::string& program);
// "__complete" (candidates with descriptions) or "__completeNoDesc".
std::unique_ptr<Command> NewCompletionRequestCommand(bool withDescriptions);

}  // namespace cli
