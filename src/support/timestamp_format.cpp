/*
 * Breaks an instant into local time and prints date, time, any fraction, numeric offset and zone
 * name.
 */
#include "support/timestamp_format.h"

#include <ctime>

#include "support/printf.h"

namespace support {

std::string FormatDefaultTimestamp(Timestamp t) {
  time_t seconds = static_cast<time_t>(t.unixSeconds);
  std::tm local{};
  localtime_r(&seconds, &local);  // honours TZ like the Go runtime does
  std::string text = Sprintf("%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                             local.tm_hour, local.tm_min, local.tm_sec);
  if (t.nanos != 0) {
    std::string fraction = Sprintf("%09d", t.nanos);
    // 120000000 becomes "12"; nanos is not 0 here, so a digit remains.
    fraction.erase(fraction.find_last_not_of('0') + 1);
    text += "." + fraction;
  }
  long offsetMinutes = local.tm_gmtoff / 60;
  // The sign is kept apart, as -30 minutes divides to 0 hours and would lose it.
  char sign = offsetMinutes < 0 ? '-' : '+';
  if (offsetMinutes < 0) offsetMinutes = -offsetMinutes;
  std::string offset = Sprintf("%c%02ld%02ld", sign, offsetMinutes / 60, offsetMinutes % 60);
  const char* zone = local.tm_zone;
  // Without a zone name the offset is printed twice.
  text += " " + offset + " " + (zone != nullptr && *zone != '\0' ? std::string(zone) : offset);
  return text;
}

}  // namespace support
