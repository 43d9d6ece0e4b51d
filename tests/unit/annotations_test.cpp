/*
 * Pins down how annotation values are read as truth values: just the exact texts "1" and "true"
 * count, with no trimming or case folding, and a missing key is false.
 */
#include "ic2annotations/annotations.h"

#include <gtest/gtest.h>

using namespace ic2annotations;

TEST(IsAnnotationTrue, OnlyOneAndTrueExactly) {
  struct Case {
    const char* value;
    bool want;
  } cases[] = {
      {"1", true}, {"true", true},   {"True", false}, {"TRUE", false}, {"yes", false},   {"on", false},
      {"", false}, {"true ", false}, {" 1", false},   {"0", false},    {"false", false}, {"1\n", false},
  };
  for (const auto& c : cases) {
    Annotations annotations{{AnnotationIgnoreExpired, c.value}};
    EXPECT_EQ(IsAnnotationTrue(annotations, AnnotationIgnoreExpired), c.want) << '"' << c.value << '"';
  }
  EXPECT_FALSE(IsAnnotationTrue({}, AnnotationIgnoreExpired));
  // The key here ends in a space, so it is a different key and the lookup finds nothing.
  EXPECT_FALSE(IsAnnotationTrue({{"orvasse/ingress-ignore-expired ", "true"}}, AnnotationIgnoreExpired));
}

TEST(IsAnnotationIgnore, ReadsOnlyTheIgnoreKey) {
  EXPECT_TRUE(IsAnnotationIgnore({{"orvasse/ignore", "true"}}));
  EXPECT_FALSE(IsAnnotationIgnore({{"orvasse/ignore", "yes"}}));
  // Another annotation set to "true" must not make the object ignored.
  EXPECT_FALSE(IsAnnotationIgnore({{"orvasse/ingress-ignore-expired", "true"}}));
  EXPECT_FALSE(IsAnnotationIgnore({}));
}
