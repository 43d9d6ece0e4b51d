/*
 * Checks a UTC time text with full weekday and two-digit year, for times before and after 1970.
 */
#include "support/rfc_time.h"

#include <gtest/gtest.h>

// Nanoseconds are dropped, never rounded up into the next second. The year 9999 prints as 99, so
// the century is lost.
TEST(FormatRfc850Utc, WeekdayTwoDigitYearAndUtc) {
  EXPECT_EQ(support::FormatRfc850Utc({1136214245, 0}), "Monday, 02-Jan-06 15:04:05 UTC");
  EXPECT_EQ(support::FormatRfc850Utc({1893456000, 999999999}), "Tuesday, 01-Jan-30 00:00:00 UTC");
  EXPECT_EQ(support::FormatRfc850Utc({0, 0}), "Thursday, 01-Jan-70 00:00:00 UTC");
  EXPECT_EQ(support::FormatRfc850Utc({-631152000, 0}), "Sunday, 01-Jan-50 00:00:00 UTC");
  EXPECT_EQ(support::FormatRfc850Utc({253402300799, 0}), "Friday, 31-Dec-99 23:59:59 UTC");
  EXPECT_EQ(support::FormatRfc850Utc({951782400, 0}), "Tuesday, 29-Feb-00 00:00:00 UTC");
}
