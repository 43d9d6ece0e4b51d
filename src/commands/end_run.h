#pragma once
// The one place where a configuration or API error ends the run.
#include <string>

namespace commands {

// Writes the message and a line feed to standard error and exits with status 2 at once,
// without waiting for any thread still running. In text mode the message is written as
// icinga2::PluginText.
[[noreturn]] void EndRunWithError(const std::string& message);

}  // namespace commands
