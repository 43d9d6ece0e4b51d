#include "support/rfc_time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

using support::Timestamp;

TEST(FormatRfc850Utc, WeekdayTwoDigitYearAndUtc) {
  EXPECT_EQ(support::FormatRfc850Utc({1136214245, 0}), "Monday, 02-Jan-06 15:04:05 UTC");
  EXPECT_EQ(support::FormatRfc850Utc({1893456000, 999999999}), "Tuesday, 01-Jan-30 00:00:00 UTC");
  EXPECT_EQ(support::FormatRfc850Utc({0, 0}), "Thursday, 01-Jan-70 00:00:00 UTC");
  EXPECT_EQ(support::FormatRfc850Utc({-631152000, 0}), "Sunday, 01-Jan-50 00:00:00 UTC");
  EXPECT_EQ(support::FormatRfc850Utc({253402300799, 0}), "Friday, 31-Dec-99 23:59:59 UTC");
  EXPECT_EQ(support::FormatRfc850Utc({951782400, 0}), "Tuesday, 29-Feb-00 00:00:00 UTC");
}

TEST(FormatRfc3339, UtcAndLocalOffsets) {
  EXPECT_EQ(support::FormatRfc3339Utc({1136214245, 500}), "2006-01-02T15:04:05Z");
  const char* saved = std::getenv("TZ");
  std::string previous = saved ? saved : "";
  setenv("TZ", "Europe/Berlin", 1);
  tzset();
  EXPECT_EQ(support::FormatRfc3339Local({1136214245, 0}), "2006-01-02T16:04:05+01:00");
  EXPECT_EQ(support::FormatRfc3339Local({1151852645, 0}), "2006-07-02T17:04:05+02:00");
  setenv("TZ", "America/St_Johns", 1);
  tzset();
  EXPECT_EQ(support::FormatRfc3339Local({1136214245, 0}), "2006-01-02T11:34:05-03:30");
  setenv("TZ", "UTC", 1);
  tzset();
  EXPECT_EQ(support::FormatRfc3339Local({1136214245, 0}), "2006-01-02T15:04:05Z");
  if (saved)
    setenv("TZ", previous.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}
