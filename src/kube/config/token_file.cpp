/*
 * Offers a forgiving read, where failure or blank content means no token, and a plain trim that
 * falls back to the raw content.
 */
#include "kube/config/token_file.h"

#include "support/error.h"
#include "support/file_system.h"
#include "support/unicode_space.h"

namespace kube {

std::optional<std::string> ReadTokenFile(const std::string& path, const support::FileSystem& files) {
  try {
    std::string content = files.ReadWholeFile(path);
    std::string_view token = support::TrimUnicodeSpace(content);
    // Copied out, because the view refers to content, which ends with this block.
    if (!token.empty()) return std::string(token);
  } catch (const support::Error&) {
    // unreadable for now
  }
  return std::nullopt;
}

std::string TokenFromFile(const std::string& content) {
  std::string_view trimmed = support::TrimUnicodeSpace(content);
  return trimmed.empty() ? content : std::string(trimmed);
}

}  // namespace kube
