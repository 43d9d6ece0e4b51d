/*
 * Declares the function that attaches the version subcommand to a root command.
 */
#pragma once

namespace cli {
class Command;
}

namespace commands {

void AddVersionCmd(cli::Command& rootCmd);

}  // namespace commands
