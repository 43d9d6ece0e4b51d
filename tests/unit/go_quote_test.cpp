/*
 * Compares quoted strings and runes with the escapes Go writes, giving non-ASCII input as raw
 * UTF-8 bytes so the outcome does not depend on the source encoding.
 */
#include "support/go_quote.h"

#include <gtest/gtest.h>

TEST(GoQuote, EscapesAsGoQuoteDoes) {
  EXPECT_EQ(support::GoQuote("abc"), "\"abc\"");
  EXPECT_EQ(support::GoQuote("a\"b\\c"), "\"a\\\"b\\\\c\"");
  EXPECT_EQ(support::GoQuote("\n\t\r\a\x01\x7f"), "\"\\n\\t\\r\\a\\x01\\x7f\"");
  EXPECT_EQ(support::GoQuote("caf\xc3\xa9 \xe2\x82\xac"), "\"caf\xc3\xa9 \xe2\x82\xac\"");  // printable: as is
  // The literal is split because "\xffa" would be read as one hex escape.
  EXPECT_EQ(support::GoQuote("\xff"
                             "a\xc3"),
            "\"\\xffa\\xc3\"");                                                              // not UTF-8
  EXPECT_EQ(support::GoQuote("\xc2\x85\xc2\xa0\xe2\x80\x8b"), "\"\\u0085\\u00a0\\u200b\"");  // not printable
  // These bytes are U+F0000, above U+FFFF, hence the eight-digit \U form.
  EXPECT_EQ(support::GoQuote("\xf3\xb0\x80\x80"), "\"\\U000f0000\"");
}

TEST(GoQuote, RunesAndBackquotes) {
  EXPECT_EQ(support::GoQuoteRune('x'), "'x'");
  EXPECT_EQ(support::GoQuoteRune('\''), "'\\''");
  EXPECT_EQ(support::GoQuoteRune('"'), "'\"'");
  EXPECT_EQ(support::GoQuoteRune(0xE9), "'\xc3\xa9'");
  EXPECT_EQ(support::GoQuoteRune('\t'), "'\\t'");
  EXPECT_EQ(support::GoBackquote("foo bar"), "`foo bar`");
  // A backquoted Go string cannot hold a backquote, so the double-quoted form takes over.
  EXPECT_EQ(support::GoBackquote("a`b"), "\"a`b\"");
  EXPECT_EQ(support::GoBackquote("a\nb"), "\"a\\nb\"");
}
