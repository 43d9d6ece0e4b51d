// Whole numbers as Go's strconv.Atoi reads them: Retry-After values, expected status codes.
#include "support/go_atoi.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// The 64-bit edges come in pairs: 9223372036854775807 is accepted and one more is refused rather
// than clamped, while the negative side reaches one further, to -9223372036854775808. Leading
// zeros stay decimal, so 007 is 7, and one sign may stand before the digits. Blanks, fractions,
// exponents, hex prefixes and underscores give nullopt, with no partial result such as 1 for
// "1.5".
TEST(GoAtoi, SignedDecimalWithin64BitsAndNothingElse) {
  struct Case {
    const char* text;
    std::optional<int64_t> want;
  } cases[] = {
      {"0", 0},
      {"1", 1},
      {"120", 120},
      {"200", 200},
      {"+3", 3},
      {"+200", 200},
      {"-1", -1},
      {"-2", -2},
      {"-0", 0},
      {"007", 7},
      {"9223372036854775807", std::numeric_limits<int64_t>::max()},
      {"-9223372036854775808", std::numeric_limits<int64_t>::min()},
      {"9223372036854775808", std::nullopt},
      {"-9223372036854775809", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"++1", std::nullopt},
      {"+-1", std::nullopt},
      {" 1", std::nullopt},
      {" 200", std::nullopt},
      {"200 ", std::nullopt},
      {"1.5", std::nullopt},
      {"1e3", std::nullopt},
      {"0x1F", std::nullopt},
      {"2_00", std::nullopt},
      {"abc", std::nullopt},
      {"Wed, 21 Oct 2015 07:28:00 GMT", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(support::GoAtoi(c.text), c.want) << '"' << c.text << '"';
}

}  // namespace
