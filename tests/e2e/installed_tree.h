#pragma once
// `cmake --install` of the build folder the tests were built in, as an operator runs it.
#include <set>
#include <string>

#include "process.h"

namespace e2e {

// Installs into destdir (empty: no DESTDIR) with prefix (empty: the configured one).
// Installs run one at a time, since each rewrites the build folder's install manifest.
ProcessResult InstallBuild(const std::string& destdir, const std::string& prefix);

// The prefix the build folder was configured with (CMAKE_INSTALL_PREFIX).
std::string ConfiguredPrefix();
// The build folder the tests were built in.
std::string BuildDir();

// Every file below root (folders left out), as paths relative to it.
std::set<std::string> FilesBelow(const std::string& root);

}  // namespace e2e
