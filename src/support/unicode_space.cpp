/*
 * Tells Unicode white space by code point and trims it from both ends, one decoded rune at a time;
 * the result is a view into the caller's text.
 */
#include "support/unicode_space.h"

#include "support/utf8.h"

namespace support {

bool IsUnicodeSpace(char32_t c) {
  switch (c) {
    case '\t':
    case '\n':
    case '\v':
    case '\f':
    case '\r':
    case ' ':
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

std::string_view TrimUnicodeSpace(std::string_view text) {
  while (!text.empty()) {
    Utf8Rune r = DecodeUtf8(text);
    // Invalid UTF-8 has size 0 and ends the trimming.
    if (r.size == 0 || !IsUnicodeSpace(r.codepoint)) break;
    text.remove_prefix(r.size);
  }
  while (!text.empty()) {
    // Step back to the start of the last rune (at most four bytes).
    size_t start = text.size() - 1;
    while (start > 0 && text.size() - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    Utf8Rune r = DecodeUtf8(text.substr(start));
    // The rune must reach the end: in "a\x80" the step back finds "a" with size 1, not 2, so
    // trimming stops.
    if (r.size != text.size() - start || !IsUnicodeSpace(r.codepoint)) break;
    text.remove_suffix(r.size);
  }
  return text;
}

}  // namespace support
