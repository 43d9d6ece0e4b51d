/*
 * Checks the default timestamp text in several time zones. Each row parses an instant, switches
 * the zone and compares the formatted result, so parsing must work for these tests to mean
 * anything.
 */
#include "support/timestamp_format.h"

#include <gtest/gtest.h>

#include "zone_guard.h"

using testing_files::ZoneGuard;

// Trailing zeros of the fraction are dropped, so .120 prints as .12. In the POSIX zone text the
// sign is reversed: -3:30 lies east of UTC and prints as +0330.
TEST(FormatDefaultTimestamp, ZonesAndFractions) {
  struct Case {
    const char* zone;
    const char* instant;
    const char* want;
  } cases[] = {
      {"UTC", "2024-03-01T10:15:00Z", "2024-03-01 10:15:00 +0000 UTC"},
      {"UTC", "2024-03-01T10:15:00.5Z", "2024-03-01 10:15:00.5 +0000 UTC"},
      {"UTC", "2024-03-01T10:15:00.000000001Z", "2024-03-01 10:15:00.000000001 +0000 UTC"},
      {"UTC", "2024-03-01T10:15:00.120Z", "2024-03-01 10:15:00.12 +0000 UTC"},
      {"Europe/Berlin", "2024-03-01T10:15:00Z", "2024-03-01 11:15:00 +0100 CET"},
      {"Europe/Berlin", "2024-07-01T10:15:00Z", "2024-07-01 12:15:00 +0200 CEST"},
      {"America/New_York", "2024-03-01T10:15:00Z", "2024-03-01 05:15:00 -0500 EST"},
      {"Asia/Kolkata", "2024-03-01T10:15:00Z", "2024-03-01 15:45:00 +0530 IST"},
      // The zone database names this zone by its offset only.
      {"America/Sao_Paulo", "2024-03-01T10:15:00Z", "2024-03-01 07:15:00 -0300 -03"},
      {"<+0330>-3:30", "2024-03-01T10:15:00Z", "2024-03-01 13:45:00 +0330 +0330"},
  };
  for (const auto& c : cases) {
    // The formatter takes no zone argument, so the guard has to be alive while it is called.
    ZoneGuard zone(c.zone);
    auto t = support::ParseRfc3339(c.instant);
    ASSERT_TRUE(t);
    EXPECT_EQ(support::FormatDefaultTimestamp(*t), c.want) << c.zone;
  }
}
