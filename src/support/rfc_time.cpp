/*
 * Breaks a timestamp's seconds down in UTC and prints them with its own English day and month
 * names.
 */
#include "support/rfc_time.h"

#include <ctime>

#include "support/printf.h"

namespace support {

std::string FormatRfc850Utc(Timestamp t) {
  static const char* const weekdays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
  static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::time_t seconds = t.unixSeconds;
  std::tm tm{};
  gmtime_r(&seconds, &tm);
  // 2006 gives 6, printed as 06. A year before 0 leaves a negative remainder, which adding 100
  // lifts into range: -1 becomes 99.
  int year = (tm.tm_year + 1900) % 100;
  if (year < 0) year += 100;
  return Sprintf("%s, %02d-%s-%02d %02d:%02d:%02d UTC", weekdays[tm.tm_wday], tm.tm_mday, months[tm.tm_mon], year,
                 tm.tm_hour, tm.tm_min, tm.tm_sec);
}

}  // namespace support
