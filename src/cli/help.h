#pragma once
// Generated help and usage texts, laid out as cobra and pflag lay them out.
#include <string>

#include "cli/command.h"

namespace cli {

// The long (or short) description, a blank line, then the usage.
std::string HelpText(const Command& command);
// "Usage:", the subcommands, "Flags:", "Global Flags:" and the pointer to per-command help.
std::string UsageText(const Command& command);

}  // namespace cli
