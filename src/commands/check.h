#pragma once
// The check command: connects in its pre-run step, renders in its post-run step.
namespace cli {
class Command;
}

namespace commands {

void AddCheckCmd(cli::Command& rootCmd);

}  // namespace commands
