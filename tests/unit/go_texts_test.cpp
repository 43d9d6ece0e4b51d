/*
 * Holds the base64, JSON, RFC 3339 and quoting helpers to the exact texts Go produces. Tables feed
 * one input at a time to a helper and compare the whole message, offsets included. The helpers
 * report trouble in different ways: DecodeBase64 throws support::Error, JsonSyntaxError returns an
 * optional, and Rfc3339ParseErrorText returns the text itself.
 */
#include <gtest/gtest.h>

#include <vector>

#include "support/base64.h"
#include "support/error.h"
#include "support/go_quote.h"
#include "support/json_syntax.h"
#include "support/time_parse_error.h"

namespace {

// Turns the exception into a string the table can compare; an empty one means the decoding
// succeeded.
std::string DecodeError(const std::string& text) {
  try {
    support::DecodeBase64(text);
    return "";
  } catch (const support::Error& e) {
    return e.what();
  }
}

TEST(Base64, DecodesStandardPaddedTextSkippingLineBreaks) {
  EXPECT_EQ(support::DecodeBase64("QUJDRA=="), "ABCD");
  // Line breaks may fall anywhere, even between the two padding characters.
  EXPECT_EQ(support::DecodeBase64("QU\r\nJD\nRA=\n="), "ABCD");
  EXPECT_EQ(support::DecodeBase64(""), "");
  // Lengths 0 to 4 cover none, one and two padding characters. The last entry states its length,
  // 3, since its leading NUL would otherwise end the string.
  for (const std::string& data : std::vector<std::string>{"", "a", "ab", "abc", "abcd", std::string("\0\xff\x10", 3)})
    EXPECT_EQ(support::DecodeBase64(support::EncodeBase64(data)), data);
  EXPECT_EQ(support::EncodeBase64("ab"), "YWI=");
}

TEST(Base64, RefusesWhatGoRefusesAtTheSameOffset) {
  struct Case {
    const char* text;
    // A bad character is reported where it stands, as with the blank at 4 in "QUJD RA==". Text
    // that stops inside a group of four without padding is reported at the group's start, so
    // "QUJDRA" also gives 4, while a missing second "=" points at the end: 7 for "QUJDRA=".
    int offset;
  } cases[] = {
      {"QUJD RA==", 4}, {"QUJDRA", 4}, {"QUJDRA=", 7}, {"QU_D", 2},      {"QUJD-A==", 4},
      {"QQ==QQ==", 4},  {"Q===", 1},   {"QUJDR", 4},   {"QUJDRA==x", 8},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DecodeError(c.text), "illegal base64 data at input byte " + std::to_string(c.offset)) << c.text;
}

TEST(JsonSyntax, GoScannerTexts) {
  struct Case {
    const char* text;
    // nullptr marks valid JSON. In the 01 case the number ends after 0, so the complaint is about
    // a 1 following a finished value, not about a bad number.
    const char* error;
  } cases[] = {
      {R"({"a": [1, 2.5e-3, true, null, "x\u00e9"]})", nullptr},
      {"", "unexpected end of JSON input"},
      {R"({"a": 1)", "unexpected end of JSON input"},
      {"{bad", "invalid character 'b' looking for beginning of object key string"},
      {R"({"a" 1})", "invalid character '1' after object key"},
      {R"({"a": 1 "b"})", "invalid character '\"' after object key:value pair"},
      {"[1 2]", "invalid character '2' after array element"},
      {"{} x", "invalid character 'x' after top-level value"},
      {R"({"a": tru})", "invalid character '}' in literal true (expecting 'e')"},
      {R"({"a": 01})", "invalid character '1' after object key:value pair"},
      {R"({"a": 1.})", "invalid character '}' after decimal point in numeric literal"},
      {R"({"a": "\q"})", "invalid character 'q' in string escape code"},
      {"{\"a\": \"\n\"}", "invalid character '\\n' in string literal"},
      {"{'a': 1}", "invalid character '\\'' looking for beginning of object key string"},
  };
  for (const auto& c : cases) {
    auto error = support::JsonSyntaxError(c.text);
    if (c.error == nullptr) {
      EXPECT_FALSE(error) << c.text;
    } else {
      EXPECT_EQ(error.value_or("(none)"), c.error) << c.text;
    }
  }
}

// A value that does not fit the layout quotes the rest from where matching stopped and the layout
// piece wanted there. One that fits but is impossible, such as 29 February 2023, names the field
// and omits the layout.
TEST(Rfc3339ParseError, GoTimeParseTexts) {
  const std::string layout = "\"2006-01-02T15:04:05Z07:00\"";
  struct Case {
    const char* value;
    std::string error;
  } cases[] = {
      {"", "parsing time \"\" as " + layout + ": cannot parse \"\" as \"2006\""},
      {"2024-03-01 10:15:00Z",
       "parsing time \"2024-03-01 10:15:00Z\" as " + layout + ": cannot parse \" 10:15:00Z\" as \"T\""},
      {"2024-3-01T10:15:00Z",
       "parsing time \"2024-3-01T10:15:00Z\" as " + layout + ": cannot parse \"3-01T10:15:00Z\" as \"01\""},
      {"2024-03-01T10:15:00+0100",
       "parsing time \"2024-03-01T10:15:00+0100\" as " + layout + ": cannot parse \"+0100\" as \"Z07:00\""},
      {"2024-03-01T10:15Z", "parsing time \"2024-03-01T10:15Z\" as " + layout + ": cannot parse \"Z\" as \":\""},
      {"2024-03-01T10:15:60Z", "parsing time \"2024-03-01T10:15:60Z\": second out of range"},
      {"2024-03-01T24:00:00Z", "parsing time \"2024-03-01T24:00:00Z\": hour out of range"},
      {"2023-02-29T10:15:00Z", "parsing time \"2023-02-29T10:15:00Z\": day out of range"},
      {"2024-03-01T10:15:00Zx", "parsing time \"2024-03-01T10:15:00Zx\": extra text: \"x\""},
  };
  for (const auto& c : cases) EXPECT_EQ(support::Rfc3339ParseErrorText(c.value), c.error) << c.value;
}

TEST(GoQuote, EscapesAsPercentQ) {
  EXPECT_EQ(support::GoQuote("plain"), "\"plain\"");
  EXPECT_EQ(support::GoQuote("a\"b\\c\n\x01"), "\"a\\\"b\\\\c\\n\\x01\"");
  EXPECT_EQ(support::GoQuote("caf\xc3\xa9 \xff"), "\"caf\xc3\xa9 \\xff\"");
  EXPECT_EQ(support::GoQuote("\xc2\xa0"), "\"\\u00a0\"");
  EXPECT_EQ(support::GoQuoteRune('\''), "'\\''");
}

}  // namespace
