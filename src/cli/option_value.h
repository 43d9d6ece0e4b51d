#pragma once
// Setting an option from the text that stood for it on the command line.
#include <optional>
#include <string>

#include "cli/command.h"

namespace cli {

// Stores the value in the option's variable and marks the option as given; or returns the
// message for a value the option's type does not take.
std::optional<std::string> AssignOptionValue(Option& option, const std::string& value);

}  // namespace cli
