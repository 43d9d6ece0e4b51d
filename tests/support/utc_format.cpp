/*
 * Breaks the seconds into UTC fields for strftime; a text over 63 characters comes back empty.
 */
#include "utc_format.h"

#include <ctime>

namespace testing_files {

std::string FormatUtc(int64_t unixSeconds, const char* format) {
  std::time_t t = unixSeconds;
  std::tm tm{};
  gmtime_r(&t, &tm);
  char text[64];
  return std::string(text, std::strftime(text, sizeof text, format, &tm));
}

}  // namespace testing_files
