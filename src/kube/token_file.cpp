/*
 * Trims a view of the content and copies it, or returns the input unchanged when nothing remains.
 */
#include "kube/token_file.h"

#include "support/unicode_space.h"

namespace kube {

std::string TokenFromFile(const std::string& content) {
  std::string_view trimmed = support::TrimUnicodeSpace(content);
  return trimmed.empty() ? content : std::string(trimmed);
}

}  // namespace kube
