/*
 * Works out why an RFC 3339 text was refused and words the answer like Go's time package.
 * Rfc3339ParseErrorText moves a Walk through the layout from left to right; Literal and Element
 * take what they match off the front of rest or leave a message in error, and the first failure
 * ends the walk. The day's range is judged after the rest of the text. The function expects a
 * value that ParseRfc3339 has refused; a value that passes each test here gets a general message.
 */
#include "support/time_parse_error.h"

#include <optional>

#include "support/printf.h"
#include "support/utf8.h"

namespace support {
namespace {

constexpr std::string_view kLayout = "2006-01-02T15:04:05Z07:00";

// Go's time package quoting: non-ASCII and control bytes as \xNN.
std::string Quote(std::string_view s) {
  std::string out = "\"";
  for (char ch : s) {
    auto c = static_cast<unsigned char>(ch);
    if (c >= 0x80 || c < ' ') {
      out += Sprintf("\\x%02x", c);
      continue;
    }
    if (c == '"' || c == '\\') out += '\\';
    out += ch;
  }
  return out + "\"";
}

bool IsDigitAt(std::string_view s, size_t i) { return i < s.size() && s[i] >= '0' && s[i] <= '9'; }

// Reads one or two digits (exactly two when fixed).
std::optional<int> Number(std::string_view& s, bool fixed) {
  // On failure s is left as it was. A third digit stays in s, so "123" gives 12 and leaves "3".
  if (!IsDigitAt(s, 0)) return std::nullopt;
  if (!IsDigitAt(s, 1)) {
    if (fixed) return std::nullopt;
    int v = s[0] - '0';
    s.remove_prefix(1);
    return v;
  }
  int v = (s[0] - '0') * 10 + (s[1] - '0');
  s.remove_prefix(2);
  return v;
}

// month must be 1 to 12, since it indexes the table.
int DaysIn(int month, int year) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
  return month == 2 && leap ? 29 : kDays[month - 1];
}

// error is set before Literal or Element reports failure, so *error may be read just after one of
// them has failed.
struct Walk {
  std::string_view value;  // the whole value, for messages
  std::string_view rest;
  std::optional<std::string> error;

  std::string Cannot(std::string_view valueElem, std::string_view layoutElem) const {
    return "parsing time " + Quote(value) + " as " + Quote(kLayout) + ": cannot parse " + Quote(valueElem) + " as " +
           Quote(layoutElem);
  }
  std::string OutOfRange(const char* what) const {
    return "parsing time " + Quote(value) + ": " + what + " out of range";
  }

  bool Literal(char c) {
    if (rest.empty() || rest[0] != c) {
      error = Cannot(rest, std::string(1, c));
      return false;
    }
    rest.remove_prefix(1);
    return true;
  }

  // One numeric element of the layout, with its range.
  std::optional<int> Element(const char* layoutElem, bool fixed, int low, int high, const char* rangeName) {
    std::string_view hold = rest;
    auto v = Number(rest, fixed);
    if (!v) {
      error = Cannot(hold, layoutElem);
      return std::nullopt;
    }
    if (*v < low || *v > high) {
      error = OutOfRange(rangeName);
      return std::nullopt;
    }
    return v;
  }
};

}  // namespace

std::string Rfc3339ParseErrorText(std::string_view value) {
  Walk w{value, value, std::nullopt};
  if (w.rest.size() < 4 || !IsDigitAt(w.rest, 0) || !IsDigitAt(w.rest, 1) || !IsDigitAt(w.rest, 2) ||
      !IsDigitAt(w.rest, 3))
    return w.Cannot(w.rest, "2006");
  int year = std::stoi(std::string(w.rest.substr(0, 4)));
  w.rest.remove_prefix(4);
  std::optional<int> month, day;
  if (!w.Literal('-') || !(month = w.Element("01", true, 1, 12, "month")) || !w.Literal('-')) return *w.error;
  std::string_view dayHold = w.rest;
  // The day's range depends on month and year and is tested last, so "99" still passes here.
  day = Number(w.rest, true);
  if (!day) return w.Cannot(dayHold, "02");
  if (!w.Literal('T') || !w.Element("15", false, 0, 23, "hour") || !w.Literal(':') ||
      !w.Element("04", true, 0, 59, "minute") || !w.Literal(':') || !w.Element("05", true, 0, 59, "second"))
    return *w.error;
  // A separator without a digit after it is not taken: for "10:15:00.Z" the zone step then reports
  // that it cannot parse ".Z".
  if (w.rest.size() >= 2 && (w.rest[0] == '.' || w.rest[0] == ',') && IsDigitAt(w.rest, 1)) {
    size_t n = 2;
    while (IsDigitAt(w.rest, n)) ++n;
    w.rest.remove_prefix(n);
  }
  if (!w.rest.empty() && w.rest[0] == 'Z') {
    w.rest.remove_prefix(1);
  } else {
    std::string_view zone = w.rest;
    // The length test comes first, as it covers the indexes up to 5.
    if (zone.size() < 6 || zone[3] != ':' || !IsDigitAt(zone, 1) || !IsDigitAt(zone, 2) || !IsDigitAt(zone, 4) ||
        !IsDigitAt(zone, 5) || (zone[0] != '+' && zone[0] != '-'))
      return w.Cannot(zone, "Z07:00");
    int hours = (zone[1] - '0') * 10 + (zone[2] - '0');
    int minutes = (zone[4] - '0') * 10 + (zone[5] - '0');
    // These limits are wider than ParseRfc3339's 23 and 59, so "+24:00" gets through to the last
    // return.
    if (hours > 24) return w.OutOfRange("time zone offset hour");
    if (minutes > 60) return w.OutOfRange("time zone offset minute");
    w.rest.remove_prefix(6);
  }
  if (!w.rest.empty()) return "parsing time " + Quote(value) + ": extra text: " + Quote(w.rest);
  if (*day < 1 || *day > DaysIn(*month, year)) return w.OutOfRange("day");
  // Reached, for example, by the one-digit hour in "2024-03-01T1:15:00Z", which Element accepts
  // and ParseRfc3339 does not.
  return w.Cannot(value, "2006");
}

}  // namespace support
