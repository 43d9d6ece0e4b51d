// The fast structural scan that cuts list items: it must end an object or array exactly where
// Go's scanner ends it, whatever the pieces, wherever the 64-byte blocks fall, and with or
// without the wide instructions.
#include "support/json_container_end.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/json_syntax.h"

namespace {

// Where a scan that starts after text's first byte says the container ends, fed in pieces of
// pieceSize; 0 when it does not end.
size_t EndOf(const std::string& text, size_t pieceSize, bool baseline) {
  support::JsonContainerEnd end(baseline);
  end.Start();
  for (size_t at = 1; at < text.size(); at += pieceSize)
    if (auto found = end.Feed(std::string_view(text).substr(at, pieceSize))) return at + *found;
  return 0;
}

// Strings that trip a careless scan: escaped quotes after runs of backslashes of every
// length, brackets and quotes inside strings, a string longer than a block.
std::vector<std::string> Fragments() {
  std::vector<std::string> fragments = {R"("")",
                                        R"("]}")",
                                        R"("[{")",
                                        R"("\"]")",
                                        R"("\\")",
                                        R"("\\\"}")",
                                        R"({"a":[1,{"b":"}"}],"c":{}})",
                                        "[]",
                                        "{}",
                                        "[[[]]]",
                                        R"("\u005c")",
                                        R"("x\/y")",
                                        "\"" + std::string(130, 'x') + "\""};
  for (size_t run = 1; run <= 70; ++run) fragments.push_back("\"" + std::string(2 * run, '\\') + "\"");
  for (size_t run = 0; run <= 70; ++run) fragments.push_back("\"" + std::string(2 * run, '\\') + "\\\"]\"");
  return fragments;
}

TEST(JsonContainerEnd, EndsWhereGosScannerEndsTheValue) {
  std::string items;
  for (const auto& fragment : Fragments()) items += (items.empty() ? "" : ",") + fragment;
  for (size_t shift = 0; shift < 64; ++shift) {
    for (const std::string& container :
         {"[" + std::string(shift, ' ') + items + "]", "{" + std::string(shift, ' ') + R"("k":[)" + items + "]}"}) {
      ASSERT_EQ(support::JsonSyntaxError(container), std::nullopt);
      // What follows the container must not be read as part of it.
      std::string text = container + R"(,{"next":["]"]}])";
      for (bool baseline : {false, true})
        for (size_t piece : {size_t{1}, size_t{3}, size_t{63}, size_t{64}, size_t{65}, size_t{200}, text.size()})
          ASSERT_EQ(EndOf(text, piece, baseline), container.size())
              << "shift " << shift << ", pieces of " << piece << (baseline ? ", baseline" : "");
    }
  }
}

TEST(JsonContainerEnd, AnUnfinishedContainerDoesNotEnd) {
  for (const std::string& text : {std::string(R"([1,"]")"), std::string(R"({"a":"\"}")"),
                                  "[" + std::string(200, '[') + std::string(200, ']'), "[\"" + std::string(300, 'x')}) {
    for (bool baseline : {false, true}) EXPECT_EQ(EndOf(text, 64, baseline), 0u) << text.substr(0, 20);
  }
}

}  // namespace
