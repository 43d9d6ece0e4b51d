/*
 * Builds the message for a text that is not RFC 3339 by reading it once from left to right. v is
 * the part not yet read: literal and TakeNumber shorten it on a match and leave it alone on a
 * failure, and the first failure returns through cannot or outOfRange. cannot quotes the text from
 * the failing element to the end, while outOfRange names the field. The order of the tests decides
 * which message a text with several errors gets.
 */
#include "support/timestamp_parse_error.h"

#include <optional>

namespace support {
namespace {

constexpr std::string_view kLayout = "2006-01-02T15:04:05Z07:00";

// Go's time package quoting: bytes outside printable ASCII as \xNN.
std::string Quote(std::string_view s) {
  static const char hex[] = "0123456789abcdef";
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c >= 0x80 || c < ' ') {
      // Two hex digits, high half first: byte 0x0A gives \x0a.
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 0xF];
      continue;
    }
    if (c == '"' || c == '\\') out += '\\';
    out += static_cast<char>(c);
  }
  return out + "\"";
}

bool IsDigit(std::string_view s, size_t i) { return i < s.size() && s[i] >= '0' && s[i] <= '9'; }

// Go's getnum: one or two digits, exactly two when fixed.
std::optional<int> TakeNumber(std::string_view& s, bool fixed) {
  if (!IsDigit(s, 0)) return std::nullopt;
  // With one digit and fixed unset, "7:05" gives 7 and leaves ":05".
  if (!IsDigit(s, 1)) {
    if (fixed) return std::nullopt;
    int n = s[0] - '0';
    s.remove_prefix(1);
    return n;
  }
  int n = (s[0] - '0') * 10 + (s[1] - '0');
  s.remove_prefix(2);
  return n;
}

int DaysIn(int month, int year) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : days[month - 1];
}

}  // namespace

// Walks the layout element by element as Go's general parser does, so the element named in
// the message is the one Go names.
std::string Rfc3339ParseError(std::string_view text) {
  const std::string head = "parsing time " + Quote(text);
  auto cannot = [&](std::string_view rest, std::string_view element) {
    return head + " as " + Quote(kLayout) + ": cannot parse " + Quote(rest) + " as " + Quote(element);
  };
  auto outOfRange = [&](const char* what) { return head + ": " + what + " out of range"; };
  auto literal = [](std::string_view& s, char c) {
    if (s.empty() || s[0] != c) return false;
    s.remove_prefix(1);
    return true;
  };

  std::string_view v = text;
  if (v.size() < 4 || !IsDigit(v, 0) || !IsDigit(v, 1) || !IsDigit(v, 2) || !IsDigit(v, 3)) return cannot(v, "2006");
  // Four digits are proven above, so stoi cannot throw.
  int year = std::stoi(std::string(v.substr(0, 4)));
  v.remove_prefix(4);
  if (!literal(v, '-')) return cannot(v, "-");
  std::string_view hold = v;
  auto month = TakeNumber(v, true);
  if (!month) return cannot(hold, "01");
  if (*month < 1 || *month > 12) return outOfRange("month");
  if (!literal(v, '-')) return cannot(v, "-");
  hold = v;
  auto day = TakeNumber(v, true);
  if (!day) return cannot(hold, "02");
  if (!literal(v, 'T')) return cannot(v, "T");
  hold = v;
  // A one-digit hour is taken here, though ParseRfc3339 wants two.
  auto hour = TakeNumber(v, false);
  if (hour && *hour >= 24) return outOfRange("hour");
  if (!hour) return cannot(hold, "15");
  if (!literal(v, ':')) return cannot(v, ":");
  hold = v;
  auto minute = TakeNumber(v, true);
  if (minute && *minute >= 60) return outOfRange("minute");
  if (!minute) return cannot(hold, "04");
  if (!literal(v, ':')) return cannot(v, ":");
  hold = v;
  auto second = TakeNumber(v, true);
  if (!second) return cannot(hold, "05");
  if (*second >= 60) return outOfRange("second");
  // A point or comma counts as a fraction when a digit follows; otherwise it is left for the zone
  // step to report.
  if (v.size() >= 2 && (v[0] == '.' || v[0] == ',') && IsDigit(v, 1)) {
    size_t n = 2;
    while (IsDigit(v, n)) ++n;
    v.remove_prefix(n);
  }
  hold = v;
  if (!literal(v, 'Z')) {
    // Six bytes, as in "+02:00", must be there before they are cut up.
    if (v.size() < 6 || v[3] != ':') return cannot(hold, "Z07:00");
    std::string_view hh = v.substr(1, 2), mm = v.substr(4, 2);
    char sign = v[0];
    // v moves past the zone before its digits are read, so the message below quotes hold.
    v.remove_prefix(6);
    auto offsetHour = TakeNumber(hh, true);
    auto offsetMinute = offsetHour ? TakeNumber(mm, true) : std::nullopt;
    if (offsetHour && *offsetHour > 24) return outOfRange("time zone offset hour");
    if (offsetMinute && *offsetMinute > 60) return outOfRange("time zone offset minute");
    // The sign is judged after the ranges: "*10:99" is reported as a minute out of range, not as a
    // bad zone.
    if (!offsetHour || !offsetMinute || (sign != '+' && sign != '-')) return cannot(hold, "Z07:00");
  }
  if (!v.empty()) return head + ": extra text: " + Quote(v);
  // Tested last, so "2023-02-30T10:15:00Zx" is reported for its extra text, not its day.
  if (*day < 1 || *day > DaysIn(*month, year)) return outOfRange("day");
  // Go itself would take the text (a one-digit hour, say); name the whole layout.
  return cannot(text, kLayout);
}

}  // namespace support
