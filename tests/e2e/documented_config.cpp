/*
 * Finds a block of the guide by the marker comment above it and returns its text without the code
 * fences.
 */
#include "documented_config.h"

#include <stdexcept>

#include "process.h"
#include "scratch_files.h"

namespace e2e {

std::string DocumentedBlock(const std::string& name) {
  const std::string doc = testing_files::ReadFile(SourceDir() + "/docs/icinga2.md");
  const std::string marker = "<!-- the Icinga 2 tests load the next block: " + name + " -->\n```\n";
  size_t start = doc.find(marker);
  if (start == std::string::npos) throw std::runtime_error("docs/icinga2.md lost the block " + name);
  start += marker.size();
  // The extra 1 keeps the newline ending the last line.
  return doc.substr(start, doc.find("\n```\n", start) - start + 1);
}

}  // namespace e2e
