// When a GET is tried again.
#include <gtest/gtest.h>

#include "kube/http/retry.h"

namespace {

TEST(RetryAfter, ParsedAsGoAtoi) {
  struct Case {
    const char* value;
    std::optional<long long> seconds;
  } cases[] = {
      {"1", 1},
      {"0", 0},
      {"+3", 3},
      {"-2", -2},
      {"120", 120},
      {"", std::nullopt},
      {" 1", std::nullopt},
      {"1.5", std::nullopt},
      {"+-1", std::nullopt},
      {"Wed, 21 Oct 2015 07:28:00 GMT", std::nullopt},
      {"99999999999999999999", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(kube::ParseRetryAfter(c.value), c.seconds) << c.value;
}

TEST(RetryAfter, OnlyTooManyRequestsAndServerErrorsWait) {
  using std::chrono::seconds;
  EXPECT_EQ(kube::ServerRetryWait(429, "2"), seconds(2));
  EXPECT_EQ(kube::ServerRetryWait(500, "1"), seconds(1));
  EXPECT_EQ(kube::ServerRetryWait(503, "5"), seconds(5));
  EXPECT_EQ(kube::ServerRetryWait(503, "-4"), seconds(0));
  EXPECT_EQ(kube::ServerRetryWait(503, std::nullopt), std::nullopt);
  EXPECT_EQ(kube::ServerRetryWait(503, "soon"), std::nullopt);
  EXPECT_EQ(kube::ServerRetryWait(404, "1"), std::nullopt);
  EXPECT_EQ(kube::ServerRetryWait(200, "1"), std::nullopt);
}

}  // namespace
