/*
 * Escapes text for roff and lays it out in lines. AppendEscaped alone decides how a character is
 * written; Escaped runs it over a whole text for RoffText and RoffCode, while RoffInline calls it
 * for what lies outside paired markers. RoffWrapped expects text that is already escaped, since it
 * only splits at spaces and guards line starts through RoffLine.
 */
#include "cli/roff.h"

#include <algorithm>
#include <cstdint>

namespace cli {
namespace {

// The length of the UTF-8 sequence that lead starts, 0 when lead cannot start one.
size_t SequenceLength(unsigned char lead) {
  // The bytes left out cannot start a valid sequence: 0x80 to 0xBF are continuation bytes, 0xC0
  // and 0xC1 would only begin overlong forms, and 0xF5 upwards lies beyond U+10FFFF.
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  if (lead >= 0xE0) return lead <= 0xEF ? 3 : 0;
  if (lead >= 0xC2) return 2;
  return 0;
}

// Appends the character at text[at] and returns the index after it.
size_t AppendEscaped(std::string& out, std::string_view text, size_t at, bool code) {
  unsigned char c = static_cast<unsigned char>(text[at]);
  if (c == '\\') {
    out += "\\e";
    return at + 1;
  }
  if (c == '-' && code) {
    out += "\\-";
    return at + 1;
  }
  if (c < 0x80) {
    out += static_cast<char>(c);
    return at + 1;
  }
  size_t length = SequenceLength(c);
  // The mask keeps the payload bits of the lead byte. For C3 A9 that is 3, and the loop makes it 3
  // << 6 | 0x29 = 0xE9, written as \[u00E9].
  uint32_t point = length == 2 ? c & 0x1F : length == 3 ? c & 0x0F : c & 0x07;
  for (size_t i = 1; i < length; ++i) {
    unsigned char next = at + i < text.size() ? static_cast<unsigned char>(text[at + i]) : 0;
    // A zero length ends the loop and marks the sequence as bad. Only the lead byte is then
    // consumed, so the byte that broke the sequence is read afresh.
    if ((next & 0xC0) != 0x80) length = 0;
    point = point << 6 | (next & 0x3F);
  }
  if (length == 0) {  // not UTF-8: the replacement character, so groff never sees a stray byte
    out += "\\[uFFFD]";
    return at + 1;
  }
  static const char kHex[] = "0123456789ABCDEF";
  std::string hex;
  for (; point != 0 || hex.size() < 4; point >>= 4) hex.insert(hex.begin(), kHex[point & 0xF]);
  out += "\\[u" + hex + "]";
  return at + length;
}

std::string Escaped(std::string_view text, bool code) {
  std::string out;
  for (size_t at = 0; at < text.size();) at = AppendEscaped(out, text, at, code);
  return out;
}

}  // namespace

std::string RoffText(std::string_view text) { return Escaped(text, false); }

std::string RoffCode(std::string_view text) {
  std::string out = "\\%";
  // The \% in front of a word stops its hyphenation, so it is repeated after each space. Escapes
  // contain no spaces, so none is torn apart here.
  for (char c : Escaped(text, true)) out += c == ' ' ? " \\%" : std::string(1, c);
  return out;
}

std::string RoffInline(std::string_view markdown) {
  std::string out;
  size_t at = 0;
  while (at < markdown.size()) {
    // "**" is tried before "*"; otherwise strong text would be read as an empty emphasis.
    std::string_view marker = markdown.substr(at, markdown.substr(at, 2) == "**" ? 2 : 1);
    size_t close =
        marker == "`" || marker.front() == '*' ? markdown.find(marker, at + marker.size()) : std::string_view::npos;
    // A marker without its partner on the line, or around nothing, is text.
    if (close == std::string_view::npos || close == at + marker.size()) {
      at = AppendEscaped(out, markdown, at, false);
      continue;
    }
    std::string_view inner = markdown.substr(at + marker.size(), close - at - marker.size());
    if (marker == "`") out += "\\fB" + RoffCode(inner) + "\\fR";
    if (marker == "**") out += "\\fB" + RoffText(inner) + "\\fR";
    if (marker == "*") out += "\\fI" + RoffText(inner) + "\\fR";
    at = close + marker.size();
  }
  return out;
}

std::string RoffLine(std::string text) {
  if (!text.empty() && (text.front() == '.' || text.front() == '\'')) text.insert(0, "\\&");
  return text;
}

std::string RoffWrapped(std::string_view roff) {
  constexpr size_t kWidth = 80;
  std::string out, line;
  size_t at = 0;
  while (at < roff.size()) {
    size_t start = roff.find_first_not_of(' ', at);
    if (start == std::string_view::npos) break;
    // The last word has no space after it; min turns npos into the end of the text.
    size_t end = std::min(roff.find(' ', start), roff.size());
    std::string_view word = roff.substr(start, end - start);
    // The 1 is the joining space: 75 bytes and a word of 4 make exactly 80 and stay together. A
    // longer word than the width is never cut and gets a line of its own.
    if (!line.empty() && line.size() + 1 + word.size() > kWidth) {
      out += RoffLine(line) + "\n";
      line.clear();
    }
    line += (line.empty() ? "" : " ") + std::string(word);
    at = end;
  }
  if (!line.empty()) out += RoffLine(line) + "\n";
  return out;
}

}  // namespace cli
