#pragma once
// UTF-8 decoding with the strictness of the Go standard library (no surrogates, no overlongs).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace support {

struct Utf8Rune {
  char32_t codepoint = 0;
  size_t size = 0;  // 0 when the bytes at the start are not valid UTF-8
};

Utf8Rune DecodeUtf8(std::string_view s);

// Appends the UTF-8 encoding of a code point.
void AppendUtf8(std::string& out, char32_t codepoint);

}  // namespace support
