// When a GET is tried again.
#include <gtest/gtest.h>

#include "kube/http/retry.h"

namespace {

TEST(RetryAfter, OnlyTooManyRequestsAndServerErrorsWait) {
  using std::chrono::seconds;
  EXPECT_EQ(kube::ServerRetryWait(429, "2"), seconds(2));
  EXPECT_EQ(kube::ServerRetryWait(500, "1"), seconds(1));
  EXPECT_EQ(kube::ServerRetryWait(503, "5"), seconds(5));
  EXPECT_EQ(kube::ServerRetryWait(503, "-4"), seconds(0));
  // Go's longest time.Duration; anything longer would overflow a nanosecond clock.
  EXPECT_EQ(kube::ServerRetryWait(503, "9223372036854775807"), seconds(9223372036));
  EXPECT_EQ(std::chrono::duration_cast<std::chrono::nanoseconds>(*kube::ServerRetryWait(503, "99999999999")).count(),
            9223372036000000000);
  EXPECT_EQ(kube::ServerRetryWait(503, std::nullopt), std::nullopt);
  EXPECT_EQ(kube::ServerRetryWait(503, "soon"), std::nullopt);
  EXPECT_EQ(kube::ServerRetryWait(404, "1"), std::nullopt);
  EXPECT_EQ(kube::ServerRetryWait(200, "1"), std::nullopt);
}

}  // namespace
