#include "support/rfc_time.h"

#include <cstdlib>
#include <ctime>

#include "support/printf.h"

namespace support {
namespace {

const char* const kWeekdays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

std::string FormatRfc3339(const std::tm& tm, long offsetSeconds) {
  std::string text = Sprintf("%04d-%02d-%02dT%02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                             tm.tm_min, tm.tm_sec);
  if (offsetSeconds == 0) return text + "Z";
  long minutes = std::labs(offsetSeconds) / 60;
  return text + Sprintf("%c%02ld:%02ld", offsetSeconds < 0 ? '-' : '+', minutes / 60, minutes % 60);
}

}  // namespace

std::string FormatRfc850Utc(Timestamp t) {
  std::time_t seconds = t.unixSeconds;
  std::tm tm{};
  gmtime_r(&seconds, &tm);
  int year = (tm.tm_year + 1900) % 100;
  if (year < 0) year += 100;
  return Sprintf("%s, %02d-%s-%02d %02d:%02d:%02d UTC", kWeekdays[tm.tm_wday], tm.tm_mday, kMonths[tm.tm_mon], year,
                 tm.tm_hour, tm.tm_min, tm.tm_sec);
}

std::string FormatRfc3339Utc(Timestamp t) {
  std::time_t seconds = t.unixSeconds;
  std::tm tm{};
  gmtime_r(&seconds, &tm);
  return FormatRfc3339(tm, 0);
}

std::string FormatRfc3339Local(Timestamp t) {
  std::time_t seconds = t.unixSeconds;
  std::tm tm{};
  localtime_r(&seconds, &tm);
  return FormatRfc3339(tm, tm.tm_gmtoff);
}

}  // namespace support
