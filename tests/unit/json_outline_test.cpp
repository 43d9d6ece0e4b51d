// The top-level outline found while the syntax is checked.
#include <gtest/gtest.h>

#include "support/json_syntax.h"

namespace {

// The leading space, the spaces around commas and the nested "items" inside "metadata" are
// deliberate: slices must hold the bare value, and the wanted elements must come from the
// top-level member alone.
TEST(JsonOutline, MembersAndTheWantedArrayElements) {
  std::string text =
      R"( {"kind":"PodList","metadata":{"x":[1,{"items":[9]}]},"items":[ {"a":"]}\"["} , 12 ,"s",null,[],true ] ,"n":-1.5e3})";
  support::JsonOutline outline;
  ASSERT_EQ(support::OutlineJson(text, "\"items\"", outline), std::nullopt);
  EXPECT_EQ(outline.topLevel, '{');
  ASSERT_EQ(outline.members.size(), 4u);
  EXPECT_EQ(outline.members[0].key, "\"kind\"");
  EXPECT_EQ(outline.members[0].value, "\"PodList\"");
  EXPECT_EQ(outline.members[1].value, R"({"x":[1,{"items":[9]}]})");
  EXPECT_EQ(outline.members[3].key, "\"n\"");
  EXPECT_EQ(outline.members[3].value, "-1.5e3");
  // The first element holds brackets and an escaped quote inside a string, which must not end it
  // early.
  EXPECT_EQ(outline.elements, (std::vector<std::string_view>{R"({"a":"]}\"["})", "12", "\"s\"", "null", "[]", "true"}));
}

// One outline serves several calls, so each call has to clear what the last one left: after
// "[1,2]" the element "3" must be gone.
TEST(JsonOutline, LastMemberOfTheNameWinsAndOtherTopLevels) {
  support::JsonOutline outline;
  ASSERT_EQ(support::OutlineJson(R"({"items":[1,2],"items":[3]})", "\"items\"", outline), std::nullopt);
  EXPECT_EQ(outline.elements, (std::vector<std::string_view>{"3"}));
  ASSERT_EQ(support::OutlineJson("[1,2]", "\"items\"", outline), std::nullopt);
  EXPECT_EQ(outline.topLevel, '[');
  EXPECT_TRUE(outline.members.empty());
  EXPECT_TRUE(outline.elements.empty());
  EXPECT_EQ(support::OutlineJson(R"({"items":[1,)", "\"items\"", outline), "unexpected end of JSON input");
}

TEST(JsonOutline, LongStringsAndControlBytes) {
  std::string longString(1000, 'a');
  std::string text = "{\"k\":\"" + longString + "\\\"" + longString + "\"}";
  support::JsonOutline outline;
  ASSERT_EQ(support::OutlineJson(text, "\"items\"", outline), std::nullopt);
  // The value is a raw slice: two runs of 1000, the two outer quotes, the backslash and the quote
  // it escapes, 2004 bytes in all.
  EXPECT_EQ(outline.members.at(0).value.size(), 2 * longString.size() + 4);
  std::string control = "{\"k\":\"" + longString + "\x01\"}";
  EXPECT_EQ(support::JsonSyntaxError(control), "invalid character '\\x01' in string literal");
  // Nesting is refused at the 10001st bracket, before the missing closing brackets could be
  // reported.
  EXPECT_EQ(support::JsonSyntaxError(std::string(10001, '[')), "invalid character '[' exceeded max depth");
}

}  // namespace
