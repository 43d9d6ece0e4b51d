#include <gtest/gtest.h>

#include "process.h"

TEST(Version, PrintsVersionLineWithoutConnecting) {
  // No cluster configured anywhere: the version command must not need one.
  e2e::ProcessOptions options;
  options.extraEnv["HOME"] = "/nonexistent";
  auto r = e2e::RunOrvasse({"version"}, options);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_TRUE(r.out.starts_with("orvasse ")) << r.out;
  EXPECT_TRUE(r.out.ends_with("\n"));
  EXPECT_EQ(r.err, "");
}
