// What the syntax scanner tells its observer about the top levels of a document: where each
// key and value begins and ends, so that a reader can cut them out of the bytes it holds.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/json_syntax.h"

namespace {

struct Member {
  std::string_view key;                   // raw, quotes included
  std::string_view value;                 // raw
  std::vector<std::string_view> entries;  // the values inside it: elements, or an object's member values
};

// The members of a top-level object as the scanner's offsets cut them out of text.
class TopLevel : public support::JsonObserver {
 public:
  explicit TopLevel(std::string_view text) : text_(text) {}

  void ValueBegins(size_t depth, char first, uint64_t at) override {
    if (depth == 0) topLevel = first;
    begins_[depth] = at;
  }
  void ValueEnds(size_t depth, uint64_t end) override {
    if (topLevel != '{' || depth == 0) return;
    if (depth == 2) {
      entries_.push_back(Slice(begins_[2], end));
      return;
    }
    members.push_back({key_, Slice(begins_[1], end), std::move(entries_)});
    entries_.clear();
  }
  void KeyBegins(uint64_t at) override { keyStart_ = at; }
  void KeyEnds(uint64_t end) override { key_ = Slice(keyStart_, end); }

  char topLevel = '\0';
  std::vector<Member> members;

 private:
  std::string_view Slice(uint64_t begin, uint64_t end) const { return text_.substr(begin, end - begin); }

  std::string_view text_;
  uint64_t begins_[3] = {};
  uint64_t keyStart_ = 0;
  std::string_view key_;
  std::vector<std::string_view> entries_;
};

// Scans text whole; the syntax error, if any.
std::optional<std::string> Scan(std::string_view text, TopLevel& observer) {
  support::JsonScanner scanner(&observer, 2);
  scanner.Feed(text);
  return scanner.Finish();
}

TEST(JsonScanner, MembersAndTheElementsOfTheirArrays) {
  std::string text =
      R"( {"kind":"PodList","metadata":{"x":[1,{"items":[9]}]},"items":[ {"a":"]}\"["} , 12 ,"s",null,[],true ] ,"n":-1.5e3})";
  TopLevel outline(text);
  ASSERT_EQ(Scan(text, outline), std::nullopt);
  EXPECT_EQ(outline.topLevel, '{');
  ASSERT_EQ(outline.members.size(), 4u);
  EXPECT_EQ(outline.members[0].key, "\"kind\"");
  EXPECT_EQ(outline.members[0].value, "\"PodList\"");
  EXPECT_EQ(outline.members[1].value, R"({"x":[1,{"items":[9]}]})");
  EXPECT_EQ(outline.members[3].key, "\"n\"");
  EXPECT_EQ(outline.members[3].value, "-1.5e3");
  EXPECT_EQ(outline.members[2].key, "\"items\"");
  EXPECT_EQ(outline.members[2].entries,
            (std::vector<std::string_view>{R"({"a":"]}\"["})", "12", "\"s\"", "null", "[]", "true"}));
}

TEST(JsonScanner, RepeatedMembersAndOtherTopLevels) {
  std::string repeated = R"({"items":[1,2],"items":[3]})";
  TopLevel outline(repeated);
  ASSERT_EQ(Scan(repeated, outline), std::nullopt);
  ASSERT_EQ(outline.members.size(), 2u);
  EXPECT_EQ(outline.members[1].entries, (std::vector<std::string_view>{"3"}));
  TopLevel array("[1,2]");
  ASSERT_EQ(Scan("[1,2]", array), std::nullopt);
  EXPECT_EQ(array.topLevel, '[');
  EXPECT_TRUE(array.members.empty());
  TopLevel truncated(R"({"items":[1,)");
  EXPECT_EQ(Scan(R"({"items":[1,)", truncated), "unexpected end of JSON input");
}

TEST(JsonScanner, LongStringsAndControlBytes) {
  std::string longString(1000, 'a');
  std::string text = "{\"k\":\"" + longString + "\\\"" + longString + "\"}";
  TopLevel outline(text);
  ASSERT_EQ(Scan(text, outline), std::nullopt);
  EXPECT_EQ(outline.members.at(0).value.size(), 2 * longString.size() + 4);
  std::string control = "{\"k\":\"" + longString + "\x01\"}";
  EXPECT_EQ(support::JsonSyntaxError(control), "invalid character '\\x01' in string literal");
  EXPECT_EQ(support::JsonSyntaxError(std::string(10001, '[')), "invalid character '[' exceeded max depth");
}

}  // namespace
