#pragma once
// Trimming by the Unicode White_Space property.
#include <string_view>

namespace support {

bool IsUnicodeSpace(char32_t codepoint);
std::string_view TrimUnicodeSpace(std::string_view text);

}  // namespace support
