/*
 * Splits a header line into views of the caller's buffer and compares names without regard to
 * case. Nothing is copied, so a field is valid only as long as its line.
 */
#include "net/header_field.h"

#include <algorithm>
#include <cctype>

namespace net {

std::optional<HeaderField> ParseHeaderField(std::string_view line) {
  size_t colon = line.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::string_view value = line.substr(colon + 1);
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() &&
         (value.back() == ' ' || value.back() == '\t' || value.back() == '\r' || value.back() == '\n'))
    value.remove_suffix(1);
  return HeaderField{line.substr(0, colon), value};
}

bool EqualsLowerCase(std::string_view text, std::string_view lowerCase) {
  // Only text is lowered, so lowerCase must already be in lower case; differing lengths compare
  // unequal.
  return std::equal(text.begin(), text.end(), lowerCase.begin(), lowerCase.end(),
                    [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

}  // namespace net
