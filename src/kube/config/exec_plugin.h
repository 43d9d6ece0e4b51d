#pragma once
// Runs an exec credential plugin: directly (no shell), standard error passed through,
// standard output captured. A plugin that does not finish in time, or writes too much,
// is killed together with anything it started.
#include <chrono>
#include <string>
#include <vector>

#include "kube/config/config.h"

namespace kube {

inline constexpr std::chrono::seconds kExecPluginTimeLimit{60};
inline constexpr size_t kExecPluginOutputLimit = 1 << 20;

// Returns the plugin's standard output once it exits with status 0. Throws support::Error
// with the cause as the Go client words it ("exec: executable <cmd> failed with exit
// code 1"). environment is the plugin's whole environment ("NAME=value" entries); an
// interactive plugin reads the program's standard input, any other reads nothing.
std::string RunExecPlugin(const ExecConfig& exec, const std::vector<std::string>& environment, bool interactive,
                          std::chrono::milliseconds timeLimit = kExecPluginTimeLimit);

}  // namespace kube
