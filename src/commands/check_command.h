#pragma once
// Attaching a check under the check command.
#include <memory>
#include <string>

namespace cli {
class Command;
}
namespace common {
struct CheckDataContainer;
}

namespace icinga2 {
struct CheckReport;
}

namespace commands {

using CheckFunction = void (*)(common::CheckDataContainer& container);

// Adds the command use under checkCmd; its action runs check on the run context the
// pre-run step filled. Returns the new command so it can take options.
cli::Command& AddCheckCommand(cli::Command& checkCmd, const std::string& use, CheckFunction check);

// The empty report of the check that runs, of type reportType ("Pods"), which a timeout
// also names.
std::unique_ptr<icinga2::CheckReport> NewCheckReport(const std::string& reportType);

}  // namespace commands
