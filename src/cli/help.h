#pragma once
// Generated help and usage texts, laid out as cobra and pflag lay them out.
#include <string>

#include "cli/command.h"

namespace cli {

// The long (or short) description, a blank line, then the usage.
std::string HelpText(const Command& command);
// "Usage:", the subcommands, "Flags:", "Global Flags:" and the pointer to per-command help.
std::string UsageText(const Command& command);

// The word after an option's name in its help row: "string", "int", or "" for a boolean.
std::string OptionValueName(const Option& option);
// The option's help followed by its default, when the default is not the type's zero value.
std::string OptionHelpWithDefault(const Option& option);

}  // namespace cli
