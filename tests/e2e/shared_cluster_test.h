#pragma once
// A test suite whose tests share one simulated cluster, started before the suite's first test
// and stopped after its last: the suite names its scenario file as `kScenario`.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "process.h"
#include "simcluster.h"

namespace e2e {

template <class Suite>
class SharedClusterTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { sim_ = new SimCluster(SimCluster::ScenarioFile(Suite::kScenario)); }
  static void TearDownTestSuite() {
    delete sim_;
    sim_ = nullptr;
  }
  // orvasse with the shared cluster's kubeconfig in front of args.
  static ProcessResult Run(std::vector<std::string> args, const ProcessOptions& options = {}) {
    args.insert(args.begin(), {"--kubeconfig", sim_->kubeconfig()});
    return RunOrvasse(args, options);
  }
  static inline SimCluster* sim_ = nullptr;
};

}  // namespace e2e
