#pragma once
// Quoted literals as Go's %q verb writes them.
#include <string>
#include <string_view>

namespace support {

// "text" with Go escapes: \n, \t, \", \\, \x00 for control bytes and invalid UTF-8,
// \u00a0 for code points that do not print.
std::string GoQuote(std::string_view text);

// 'x' for one code point, escaped the same way.
std::string GoQuoteRune(char32_t rune);

}  // namespace support
