/*
 * Checks that boolean words are matched exactly; a refused word must give nullopt, which stays
 * distinct from false.
 */
#include "support/truth_value.h"

#include <gtest/gtest.h>

TEST(ParseTruthValue, ExactlyTheTwelveWords) {
  for (const char* text : {"1", "t", "T", "TRUE", "true", "True"}) EXPECT_EQ(support::ParseTruthValue(text), true);
  for (const char* text : {"0", "f", "F", "FALSE", "false", "False"}) EXPECT_EQ(support::ParseTruthValue(text), false);
  for (const char* text : {"", "yes", "on", "tRUE", "TRue", "2", "01", " true", "true ", "y", "n", "fALSE"})
    EXPECT_EQ(support::ParseTruthValue(text), std::nullopt) << text;
}
