#pragma once
// Attaching a check under the check command.
#include <string>

namespace cli {
class Command;
}
namespace common {
struct CheckDataContainer;
}

namespace commands {

using CheckFunction = void (*)(common::CheckDataContainer& container);

// Adds the command use under checkCmd; its action runs check on the run context the
// pre-run step filled. Returns the new command so it can take options.
cli::Command& AddCheckCommand(cli::Command& checkCmd, const std::string& use, CheckFunction check);

}  // namespace commands
