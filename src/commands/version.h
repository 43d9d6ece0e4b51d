#pragma once
#include "cli/command.h"

namespace commands {

void AddVersionCmd(cli::Command& rootCmd);

}  // namespace commands
