/*
 * Checks that the ASCII pipe, which starts performance data in monitoring plugin output, is
 * replaced by U+00A6 while newlines and neighbouring multi-byte characters pass through.
 */
#include "icinga2/plugin_text.h"

#include <gtest/gtest.h>

TEST(PluginText, WritesEveryPipeAsBrokenBar) {
  struct Case {
    const char* text;
    const char* want;
  } cases[] = {
      {"", ""},
      {"no separator = here", "no separator = here"},
      {"a|b=c", "a\u00a6b=c"},
      {"||", "\u00a6\u00a6"},
      {"|\n|", "\u00a6\n\u00a6"},
      {"\u00e9|\u00a6", "\u00e9\u00a6\u00a6"},  // UTF-8 around it stays whole
  };
  for (const auto& c : cases) EXPECT_EQ(icinga2::PluginText(c.text), c.want) << c.text;
}
