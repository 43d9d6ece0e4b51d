#pragma once
// Build-time version information.
#include <string>

namespace common {

extern const std::string GitTag;
extern const std::string GitBranch;
extern const std::string GitCommit;

// "orvasse v1.4.0 (commit=abc123)", "orvasse branch=main", "orvasse local/development".
std::string VersionString();

}  // namespace common
