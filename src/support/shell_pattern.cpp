#include "support/shell_pattern.h"

namespace support {
namespace {

// One character of a class at pattern[i], escaped or not; moves i past it. False when the
// pattern ends there or the character may not start an item ('-', ']').
bool ClassCharacter(std::string_view pattern, size_t& i, char& out) {
  if (i >= pattern.size() || pattern[i] == '-' || pattern[i] == ']') return false;
  if (pattern[i] == '\\') {
    if (++i >= pattern.size()) return false;
  }
  out = pattern[i++];
  return true;
}

// The class starting after '[' at pattern[i]: moves i past its ']'; matched tells whether c is in it.
bool ReadClass(std::string_view pattern, size_t& i, char c, bool& matched) {
  bool negated = i < pattern.size() && pattern[i] == '^';
  if (negated) ++i;
  bool inside = false;
  for (int items = 0;; ++items) {
    if (i < pattern.size() && pattern[i] == ']' && items > 0) {
      ++i;
      matched = inside != negated;
      return true;
    }
    char lo = 0;
    if (!ClassCharacter(pattern, i, lo)) return false;
    char hi = lo;
    if (i < pattern.size() && pattern[i] == '-') {
      ++i;
      if (!ClassCharacter(pattern, i, hi)) return false;
    }
    if (lo <= c && c <= hi) inside = true;
  }
}

// One pattern element at pattern[i] against c; moves i past it. False for a malformed element.
bool MatchElement(std::string_view pattern, size_t& i, char c, bool& matched) {
  switch (pattern[i]) {
    case '?':
      ++i;
      matched = true;
      return true;
    case '[':
      ++i;
      return ReadClass(pattern, i, c, matched);
    case '\\':
      if (++i >= pattern.size()) return false;
      [[fallthrough]];
    default:
      matched = pattern[i++] == c;
      return true;
  }
}

bool WellFormed(std::string_view pattern) {
  size_t i = 0;
  while (i < pattern.size()) {
    if (pattern[i] == '*') {
      ++i;
      continue;
    }
    bool ignored = false;
    if (!MatchElement(pattern, i, '\0', ignored)) return false;
  }
  return true;
}

}  // namespace

std::optional<bool> MatchShellPattern(std::string_view pattern, std::string_view name) {
  if (!WellFormed(pattern)) return std::nullopt;
  // Greedy with one backtrack point: the last star takes one more character on a mismatch.
  size_t p = 0, n = 0;
  size_t starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starP = ++p;
      starN = n;
      continue;
    }
    size_t next = p;
    bool matched = false;
    if (p < pattern.size()) MatchElement(pattern, next, name[n], matched);
    if (matched) {
      p = next;
      ++n;
    } else if (starP != std::string_view::npos) {
      p = starP;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace support
