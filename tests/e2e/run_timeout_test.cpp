// --timeout: a run that is still waiting at its limit ends Unknown, naming what it waited for.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "process.h"
#include "simcluster.h"

namespace {

// The kubeconfig goes before the subcommand, so args begins with the name of the check, followed
// by its flags.
e2e::ProcessResult Check(const e2e::SimCluster& sim, const std::vector<std::string>& args) {
  std::vector<std::string> argv{"--kubeconfig", sim.kubeconfig(), "check"};
  argv.insert(argv.end(), args.begin(), args.end());
  e2e::ProcessOptions options = e2e::AgentEnvironment();
  options.timeout = std::chrono::seconds(30);  // the test's own guard, far beyond every limit below
  return e2e::RunOrvasse(argv, options);
}

TEST(RunTimeout, AStalledApiServerEndsTheRunUnknownAtTheLimit) {
  // Every API request is held for ten minutes.
  e2e::SimCluster sim(R"({"namespaces": ["default"], "faults": [{"path": "/api*", "delayMs": 600000}]})");
  // Covers both spellings of the flag and both output formats. In JSON the same sentence appears
  // twice, as the summary of the run and of its one check, each with status 3.
  struct Case {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{"pods", "--timeout", "1"}, "Pods is Unknown\nTimed out after 1 s, still waiting for the API server"},
      {{"nodes", "--timeout=2", "--includeOk"},
       "Nodes is Unknown\nTimed out after 2 s, still waiting for the API server"},
      {{"pvs", "--timeout", "1", "--outputJson"},
       "{\n  \"IC2Status\": 3,\n  \"Summary\": \"Timed out after 1 s, still waiting for the API server\",\n  "
       "\"Checks\": [\n    {\n      \"Type\": \"PVs\",\n      \"IC2Status\": 3,\n      \"Summary\": \"Timed out "
       "after 1 s, still waiting for the API server\",\n      \"Subjects\": null\n    }\n  ]\n}\n"},
  };
  for (const auto& c : cases) {
    auto r = Check(sim, c.args);
    // True would mean that the 30 s guard had to end the process; the limit under test must end it
    // by itself.
    EXPECT_FALSE(r.timedOut) << c.args[0];
    EXPECT_EQ(r.out, c.out) << c.args[0];
    EXPECT_EQ(r.err, "") << c.args[0];
    EXPECT_EQ(r.exitCode, 3) << c.args[0];
  }
}

TEST(RunTimeout, ARunWithinItsLimitPrintsWhatItPrintsWithoutOne) {
  e2e::SimCluster sim(e2e::SimCluster::ScenarioFile("default-pods.json"));
  auto without = Check(sim, {"pods", "--includeOk"});
  // 0 stands for no limit, 30 is not reached, and the last value is the largest signed 64-bit
  // integer: turning it into milliseconds or adding it to a clock reading would overflow.
  for (const char* limit : {"0", "30", "9223372036854775807"}) {
    auto r = Check(sim, {"pods", "--includeOk", "--timeout", limit});
    EXPECT_EQ(r.out, without.out) << limit;
    EXPECT_EQ(r.err, without.err) << limit;
    EXPECT_EQ(r.exitCode, without.exitCode) << limit;
  }
}

// A bad limit is a usage error: it exits with 2 and writes to stderr, whereas a limit that runs
// out exits with 3 and reports on stdout.
TEST(RunTimeout, RefusesANegativeLimit) {
  e2e::SimCluster sim(e2e::SimCluster::ScenarioFile("default-pods.json"));
  auto r = Check(sim, {"pods", "--timeout", "-1"});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "invalid value -1 for --timeout: must be 0 (no limit) or more seconds\n");
  EXPECT_EQ(r.exitCode, 2);
  // The value is rejected before the API server is contacted at all.
  EXPECT_TRUE(sim.RequestPaths().empty());
}

}  // namespace
