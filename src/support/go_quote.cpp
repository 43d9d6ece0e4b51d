#include "support/go_quote.h"

#include "support/printf.h"
#include "support/utf8.h"

namespace support {
namespace {

// Code points Go does not count as printable: controls, format characters, separators
// other than the ASCII space, and private use.
bool IsPrintable(char32_t r) {
  if (r < 0x20 || r == 0x7F) return false;
  if (r < 0x7F) return true;
  if (r <= 0xA0 || r == 0xAD || r == 0x1680 || r == 0x3000 || r == 0xFEFF) return false;
  if ((r >= 0x2000 && r <= 0x200F) || (r >= 0x2028 && r <= 0x202F) || (r >= 0x205F && r <= 0x206F)) return false;
  if ((r >= 0xFFF9 && r <= 0xFFFB) || (r >= 0xE000 && r <= 0xF8FF) || r >= 0xF0000) return false;
  return true;
}

void AppendRune(std::string& out, char32_t r) {
  if (r < 0x80) {
    out += static_cast<char>(r);
  } else if (r < 0x800) {
    out += static_cast<char>(0xC0 | (r >> 6));
    out += static_cast<char>(0x80 | (r & 0x3F));
  } else if (r < 0x10000) {
    out += static_cast<char>(0xE0 | (r >> 12));
    out += static_cast<char>(0x80 | ((r >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (r & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (r >> 18));
    out += static_cast<char>(0x80 | ((r >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((r >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (r & 0x3F));
  }
}

void AppendEscaped(std::string& out, char32_t r, char quote) {
  if (r == static_cast<char32_t>(quote) || r == '\\') {
    out += '\\';
    out += static_cast<char>(r);
    return;
  }
  if (IsPrintable(r)) return AppendRune(out, r);
  switch (r) {
    case '\a':
      out += "\\a";
      return;
    case '\b':
      out += "\\b";
      return;
    case '\f':
      out += "\\f";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\r':
      out += "\\r";
      return;
    case '\t':
      out += "\\t";
      return;
    case '\v':
      out += "\\v";
      return;
    default:
      if (r < ' ' || r == 0x7F) {
        out += Sprintf("\\x%02x", static_cast<unsigned>(r));
      } else if (r < 0x10000) {
        out += Sprintf("\\u%04x", static_cast<unsigned>(r));
      } else {
        out += Sprintf("\\U%08x", static_cast<unsigned>(r));
      }
  }
}

}  // namespace

std::string GoQuote(std::string_view text) {
  std::string out = "\"";
  while (!text.empty()) {
    Utf8Rune rune = DecodeUtf8(text);
    if (rune.size == 0) {
      out += Sprintf("\\x%02x", static_cast<unsigned char>(text[0]));
      text.remove_prefix(1);
      continue;
    }
    AppendEscaped(out, rune.codepoint, '"');
    text.remove_prefix(rune.size);
  }
  return out + "\"";
}

std::string GoQuoteRune(char32_t rune) {
  std::string out = "'";
  AppendEscaped(out, rune, '\'');
  return out + "'";
}

}  // namespace support
