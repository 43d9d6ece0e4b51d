/*
 * Writes text in Go's quoted forms. Both quoting functions pass each character through one
 * escaping step, which is told the delimiter in use and picks the shortest form that applies. The
 * backquoted form first checks the whole text and falls back to double quotes if any character
 * rules it out.
 */
#include "support/go_quote.h"

#include <utility>

#include "support/printf.h"
#include "support/unicode_space.h"
#include "support/utf8.h"

namespace support {
namespace {

// Go prints letters, marks, numbers, punctuation, symbols and the ASCII space. Without the
// Unicode category tables, the characters that do not print are approximated by the controls,
// the spaces other than ' ', the common format characters and the private-use areas.
bool Prints(char32_t r) {
  if (r < 0x20 || (r >= 0x7F && r <= 0x9F)) return false;
  // Accepted before the space test below, which rejects the other spaces.
  if (r == ' ') return true;
  if (IsUnicodeSpace(r)) return false;
  if (r == 0xAD || r == 0x61C || r == 0x180E || (r >= 0x200B && r <= 0x200F) || (r >= 0x2028 && r <= 0x202E) ||
      (r >= 0x2060 && r <= 0x206F) || r == 0xFEFF || (r >= 0xFFF9 && r <= 0xFFFB) || r == 0xFFFE || r == 0xFFFF)
    return false;
  if ((r >= 0xE000 && r <= 0xF8FF) || r >= 0xF0000) return false;
  return true;
}

// Only the delimiter in use is escaped: a double quote stays bare between single quotes, and the
// reverse.
void AppendEscaped(std::string& out, char32_t r, char quote) {
  if (r == static_cast<char32_t>(quote) || r == '\\') {
    out += '\\';
    out += static_cast<char>(r);
    return;
  }
  if (Prints(r)) return AppendUtf8(out, r);
  static const std::pair<char32_t, const char*> kShortEscapes[] = {
      {'\a', "\\a"}, {'\b', "\\b"}, {'\f', "\\f"}, {'\n', "\\n"}, {'\r', "\\r"}, {'\t', "\\t"}, {'\v', "\\v"}};
  for (const auto& [c, escape] : kShortEscapes) {
    if (r == c) {
      out += escape;
      return;
    }
  }
  if (r < ' ' || r == 0x7F) {
    out += Sprintf("\\x%02x", static_cast<unsigned>(r));
  } else if (r < 0x10000) {
    out += Sprintf("\\u%04x", static_cast<unsigned>(r));
  } else {
    out += Sprintf("\\U%08x", static_cast<unsigned>(r));
  }
}

}  // namespace

std::string GoQuote(std::string_view text) {
  std::string out = "\"";
  while (!text.empty()) {
    Utf8Rune rune = DecodeUtf8(text);
    // Size 0 marks bytes that do not decode. Exactly one byte is written and skipped, so the loop
    // advances and decoding resumes at the next byte; the unsigned cast keeps 0xFF as \xff instead
    // of a sign-extended number.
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

std::string GoBackquote(std::string_view text) {
  for (std::string_view rest = text; !rest.empty();) {
    Utf8Rune rune = DecodeUtf8(rest);
    // A tab is the one control character below the space that may stand raw; a line break sends
    // the text to GoQuote.
    if (rune.size == 0 || rune.codepoint == 0xFEFF || rune.codepoint == '`' || rune.codepoint == 0x7F ||
        (rune.codepoint < ' ' && rune.codepoint != '\t'))
      return GoQuote(text);
    rest.remove_prefix(rune.size);
  }
  return "`" + std::string(text) + "`";
}

// Items are joined unquoted, so {"a b", "c"} and {"a", "b", "c"} both give [a b c]; an empty list
// gives [].
std::string GoList(const std::vector<std::string>& items) {
  std::string out = "[";
  for (size_t i = 0; i < items.size(); ++i) out += (i > 0 ? " " : "") + items[i];
  return out + "]";
}

}  // namespace support
