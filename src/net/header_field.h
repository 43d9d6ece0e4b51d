#pragma once
// Response header lines as libcurl's header callback hands them over ("Name: value\r\n").
#include <optional>
#include <string_view>

namespace net {

struct HeaderField {
  std::string_view name;
  std::string_view value;  // without the blanks and line end around it
};

// The field a header line carries; none for a line without a colon.
std::optional<HeaderField> ParseHeaderField(std::string_view line);

// Whether text is lowerCase, in any case: a header's name, a content coding.
bool EqualsLowerCase(std::string_view text, std::string_view lowerCase);

}  // namespace net
