#include "support/int_literal.h"

namespace support {
namespace {

char Lower(char c) { return static_cast<char>(c | 0x20); }

// Underscores may stand only between digits, or between a base prefix and a digit.
bool UnderscoresWellPlaced(std::string_view s) {
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) s.remove_prefix(1);
  char saw = '^';  // '^' start, '0' digit or prefix, '_' underscore, '!' anything else
  size_t i = 0;
  bool hex = false;
  if (s.size() >= 2 && s[0] == '0' && (Lower(s[1]) == 'b' || Lower(s[1]) == 'o' || Lower(s[1]) == 'x')) {
    i = 2;
    saw = '0';
    hex = Lower(s[1]) == 'x';
  }
  for (; i < s.size(); ++i) {
    char c = s[i];
    if ((c >= '0' && c <= '9') || (hex && Lower(c) >= 'a' && Lower(c) <= 'f')) {
      saw = '0';
    } else if (c == '_') {
      if (saw != '0') return false;
      saw = '_';
    } else {
      if (saw == '_') return false;
      saw = '!';
    }
  }
  return saw != '_';
}

}  // namespace

IntLiteral ParseIntLiteral(std::string_view text) {
  std::string_view s = text;
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return {};

  unsigned base = 10;
  if (s[0] == '0') {
    if (s.size() >= 3 && Lower(s[1]) == 'b') {
      base = 2, s.remove_prefix(2);
    } else if (s.size() >= 3 && Lower(s[1]) == 'o') {
      base = 8, s.remove_prefix(2);
    } else if (s.size() >= 3 && Lower(s[1]) == 'x') {
      base = 16, s.remove_prefix(2);
    } else {
      base = 8, s.remove_prefix(1);
    }
  }

  // Digits accumulate as unsigned; an overflow is reported as soon as it happens, before any
  // later character is judged, as the Go parser does.
  const uint64_t cutoff = UINT64_MAX / base + 1;
  bool underscores = false;
  uint64_t n = 0;
  for (char c : s) {
    unsigned digit;
    if (c == '_') {
      underscores = true;
      continue;
    } else if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (Lower(c) >= 'a' && Lower(c) <= 'z') {
      digit = static_cast<unsigned>(Lower(c) - 'a' + 10);
    } else {
      return {};
    }
    if (digit >= base) return {};
    if (n >= cutoff) return {IntLiteral::Status::OutOfRange};
    n *= base;
    uint64_t next = n + digit;
    if (next < n) return {IntLiteral::Status::OutOfRange};
    n = next;
  }
  if (underscores && !UnderscoresWellPlaced(text)) return {};

  const uint64_t limit = uint64_t{1} << 63;
  if ((!negative && n >= limit) || (negative && n > limit)) return {IntLiteral::Status::OutOfRange};
  int64_t value = negative ? static_cast<int64_t>(0 - n) : static_cast<int64_t>(n);
  return {IntLiteral::Status::Ok, value};
}

}  // namespace support
