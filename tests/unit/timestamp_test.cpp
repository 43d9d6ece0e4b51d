/*
 * Checks the timestamp parser with one table of accepted texts and one list of refused ones.
 * Accepted texts must give exact seconds since 1970 in UTC plus nanoseconds.
 */
#include "support/timestamp.h"

#include <gtest/gtest.h>

using support::ParseRfc3339;
using support::Timestamp;

// Digits after the ninth are cut off, a comma may introduce the fraction, and 11:15 at +01:00
// equals 10:15 UTC. Times before 1970 give negative seconds.
TEST(ParseRfc3339, AcceptsWhatTheApiAndGoAccept) {
  struct Case {
    const char* text;
    int64_t seconds;
    int32_t nanos;
  } cases[] = {
      {"2024-03-01T10:15:00Z", 1709288100, 0},
      {"2024-03-01T10:15:00.123456Z", 1709288100, 123456000},
      {"2024-03-01T10:15:00.123456789012Z", 1709288100, 123456789},
      {"2024-03-01T10:15:00,5Z", 1709288100, 500000000},
      {"2024-03-01T11:15:00+01:00", 1709288100, 0},
      {"2024-03-01T10:15:00-00:00", 1709288100, 0},
      {"2024-02-29T00:00:00Z", 1709164800, 0},
      {"0001-01-01T00:00:00Z", -62135596800, 0},
      {"1969-12-31T23:59:59Z", -1, 0},
  };
  for (const auto& c : cases) {
    auto t = ParseRfc3339(c.text);
    // ASSERT ends the test here, since the next line dereferences the result.
    ASSERT_TRUE(t) << c.text;
    EXPECT_EQ(*t, (Timestamp{c.seconds, c.nanos})) << c.text;
  }
}

// Each text breaks one rule, such as the leap second 60, hour 24 or an offset without its colon.
TEST(ParseRfc3339, RejectsWhatGoRejects) {
  for (const char* text :
       {"", "2024-03-01T10:15:00+0100", "2024-03-01 10:15:00Z", "2024-03-01t10:15:00Z", "2024-03-01T10:15:00z",
        "2024-03-01T10:15:60Z", "2024-03-01T24:00:00Z", "2024-03-01T10:15Z", "2024-3-01T10:15:00Z",
        "2024-03-01T10:15:00.Z", "2023-02-29T10:15:00Z", "2024-03-01T10:15:00Zx", "2024-03-01T10:15:00"})
    EXPECT_FALSE(ParseRfc3339(text)) << text;
}
