/*
 * Adds a "version" subcommand to the given root, which takes ownership of it; running it writes
 * the version line and a line feed to standard output.
 */
#include "commands/version.h"

#include "cli/command.h"
#include "common/constants.h"
#include "support/output.h"

namespace commands {

void AddVersionCmd(cli::Command& rootCmd) {
  auto versionCmd = std::make_unique<cli::Command>("version", "Print the version number", "Print the version number");
  versionCmd->Run = [](cli::Command&, const std::vector<std::string>&) {
    support::WriteStdout(common::VersionString() + "\n");
  };
  rootCmd.AddCommand(std::move(versionCmd));
}

}  // namespace commands
