/*
 * Pins the fixed-point number texts with tables of value, decimal count and expected string. Each
 * test walks its table in one loop and streams the value on a mismatch, so a failing row names
 * itself.
 */
#include "support/number_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using support::FormatFixed;
using support::FormatFixedGrouped;

// The tie rows use 0.125, 0.375 and 2.5 because binary doubles hold them exactly, so they are true
// ties. The NaN with its sign bit set must still print without a minus.
TEST(FormatFixed, PrintsLikePrintfWithGoTextsForNonFiniteValues) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double value;
    int decimals;
    const char* text;
  } cases[] = {
      {80, 2, "80.00"},   {38.2716, 2, "38.27"}, {0.125, 2, "0.12"},  // ties go to even
      {0.375, 2, "0.38"}, {-0.001, 2, "-0.00"},  {1234567, 2, "1234567.00"},
      {2.5, 0, "2"},      {nan, 2, "NaN"},       {std::copysign(nan, -1.0), 2, "NaN"},
      {inf, 2, "+Inf"},   {-inf, 0, "-Inf"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatFixed(c.value, c.decimals), c.text) << c.value;
}

// 18446744073709551615.0 is not representable and becomes 2^64, hence the final 616; it also lies
// just beyond the range of uint64_t. The -123 row guards against counting the sign as a digit,
// which would give "-,123".
TEST(FormatFixedGrouped, SeparatesThousandsOfTheIntegerPartOnly) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double value;
    int decimals;
    const char* text;
  } cases[] = {
      {0, 0, "0"},
      {999, 0, "999"},
      {1000, 0, "1,000"},
      {1234567, 0, "1,234,567"},
      {2000000, 0, "2,000,000"},
      {18446744073709551615.0, 0, "18,446,744,073,709,551,616"},
      {1234.5678, 2, "1,234.57"},
      {-1234567.5, 1, "-1,234,567.5"},
      {-123, 0, "-123"},
      {38.27, 2, "38.27"},
      {nan, 2, "NaN"},
      {-std::numeric_limits<double>::infinity(), 0, "-Inf"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatFixedGrouped(c.value, c.decimals), c.text) << c.value;
}
