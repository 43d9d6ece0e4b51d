#pragma once
// Text that Icinga 2 shows as it is written.
#include <string>
#include <string_view>

namespace icinga2 {

// text with every '|' written as U+00A6 (broken bar): Icinga 2 cuts an output line at a '|'
// that a '=' follows and reads the rest as performance data.
std::string PluginText(std::string_view text);

}  // namespace icinga2
