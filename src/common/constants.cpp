/*
 * Builds the version line from build-time strings; a tag takes precedence over a branch.
 */
#include "common/constants.h"

namespace common {

std::string VersionString() {
  std::string line = "orvasse";
  if (!GitTag.empty()) {
    // Tags "1.4.0" and "v1.4.0" both give " v1.4.0".
    line += GitTag.front() == 'v' ? " " + GitTag : " v" + GitTag;
  } else if (!GitBranch.empty()) {
    line += " branch=" + GitBranch;
  } else {
    line += " local/development";
  }
  if (!GitCommit.empty()) line += " (commit=" + GitCommit + ")";
  return line;
}

}  // namespace common
