/*
 * Feeds fixed texts to ParseIntLiteral and checks the status and value it hands back. The accepted
 * texts must give Ok and their exact 64-bit value, while the refused ones are split by cause:
 * malformed text in one list, well-formed digits beyond int64_t in the other. Each text is
 * streamed into its assertion, so a failure names its literal.
 */
#include "support/int_literal.h"

#include <gtest/gtest.h>

using support::IntLiteral;
using support::ParseIntLiteral;

// A bare leading zero selects octal, so "010" is 8, and an underscore may follow a base prefix.
// The magnitude 2^63 is accepted only behind a minus sign.
TEST(ParseIntLiteral, ReadsWhatGoParseIntReads) {
  const std::pair<const char*, int64_t> cases[] = {
      {"0", 0},
      {"42", 42},
      {"+5", 5},
      {"-7", -7},
      {"010", 8},
      {"0x1F", 31},
      {"0X1f", 31},
      {"0o17", 15},
      {"0O17", 15},
      {"0b101", 5},
      {"0B101", 5},
      {"-0x10", -16},
      {"1_000", 1000},
      {"0x_1F", 31},
      {"0_7", 7},
      {"-0", 0},
      {"00", 0},
      {"0b_1_0", 2},
      {"9223372036854775807", INT64_MAX},
      {"-9223372036854775808", INT64_MIN},
      {"0x7fffffffffffffff", INT64_MAX},
      {"-0x8000000000000000", INT64_MIN},
  };
  for (const auto& [text, value] : cases) {
    IntLiteral got = ParseIntLiteral(text);
    EXPECT_EQ(got.status, IntLiteral::Status::Ok) << text;
    EXPECT_EQ(got.value, value) << text;
  }
}

// "08" fails because its leading zero makes it octal.
TEST(ParseIntLiteral, TellsSyntaxFromRange) {
  for (const char* text : {"",    "+",   "-",  "abc", "1__0", "_1",  "1_",   "0x",  "0b",  "0o",   "08", "0b2",
                           "0o8", "1e3", " 1", "1 ",  "+-1",  "--1", "0x1G", "1.0", "0x_", "0_x1", "１"})
    EXPECT_EQ(ParseIntLiteral(text).status, IntLiteral::Status::InvalidSyntax) << text;
  // Range is judged as digits accumulate, so an overflow hides a later bad character, as in Go.
  for (const char* text : {"9223372036854775808", "-9223372036854775809", "0x8000000000000000",
                           "99999999999999999999999", "18446744073709551616x", "1_8446744073709551616"})
    EXPECT_EQ(ParseIntLiteral(text).status, IntLiteral::Status::OutOfRange) << text;
}
