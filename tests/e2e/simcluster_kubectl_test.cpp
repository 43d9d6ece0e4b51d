// The real kubectl against the simulated cluster: if kubectl (discovery, version dispatch,
// typed decoding, table printing) accepts what the simulation serves, so should any client.
#include <gtest/gtest.h>
#include <simdjson.h>

#include <string>
#include <vector>

#include "process.h"
#include "simcluster.h"

namespace {

// Goes through env, which looks kubectl up on the PATH, and allows a minute per call.
e2e::ProcessResult Kubectl(const std::string& kubeconfig, std::vector<std::string> args) {
  std::vector<std::string> argv{"/usr/bin/env", "kubectl", "--kubeconfig", kubeconfig};
  argv.insert(argv.end(), args.begin(), args.end());
  e2e::ProcessOptions options;
  options.extraEnv["HOME"] = "/nonexistent";  // no cache or config of the developer's
  options.timeout = std::chrono::seconds(60);
  return e2e::RunProcess(argv, options);
}

// "namespace/name" of each item of a list document, in order.
std::vector<std::string> ItemNames(const std::string& json) {
  simdjson::ondemand::parser parser;
  simdjson::padded_string padded(json);
  auto doc = parser.iterate(padded);
  std::vector<std::string> out;
  // The document is parsed lazily while the loop walks it, so each name is copied into a string
  // before the next item is read. An item with namespace apps and name inline-pod gives
  // "apps/inline-pod"; a cluster-scoped one has no namespace and gives "/name".
  for (auto item : doc["items"].get_array()) {
    auto metadata = item["metadata"].get_object();
    std::string_view ns;
    if (metadata["namespace"].get_string().get(ns) != simdjson::SUCCESS) ns = "";
    std::string_view name = metadata["name"].get_string();
    out.push_back(std::string(ns) + "/" + std::string(name));
  }
  return out;
}

// Takes one scenario through lists in JSON, a printed table, single objects, a missing object and
// a custom resource, then looks at what kubectl sent.
TEST(SimClusterKubectl, ListsAndGetsTheScenarioObjects) {
  e2e::SimCluster sim(e2e::SimCluster::ScenarioFile("kubectl.json"));

  auto pods = Kubectl(sim.kubeconfig(), {"get", "pods", "--all-namespaces", "-o", "json"});
  ASSERT_EQ(pods.exitCode, 0) << pods.err;
  // The order counts as well: default comes before apps here, so a list sorted by namespace would
  // fail.
  EXPECT_EQ(ItemNames(pods.out), (std::vector<std::string>{"default/storefront-6c9f8d7b5-q4x7z",
                                                           "apps/thumbnail-warmup", "apps/inline-pod"}));
  EXPECT_EQ(pods.out.find("@now"), std::string::npos) << "relative times are resolved when served";

  // Table printing goes through kubectl's typed decoding of the plain list.
  auto nodes = Kubectl(sim.kubeconfig(), {"get", "nodes"});
  ASSERT_EQ(nodes.exitCode, 0) << nodes.err;
  // The space after the name ends the table column, so a node called fjord-cp-10 would not pass
  // for fjord-cp-1.
  EXPECT_NE(nodes.out.find("fjord-cp-1 "), std::string::npos) << nodes.out;
  EXPECT_NE(nodes.out.find("fjord-worker-3 "), std::string::npos) << nodes.out;

  auto pv = Kubectl(sim.kubeconfig(), {"get", "pv", "pvc-edcbb6dc-c33a-4886-91c9-3b8ee1fdde32", "-o", "name"});
  EXPECT_EQ(pv.exitCode, 0) << pv.err;
  EXPECT_EQ(pv.out, "persistentvolume/pvc-edcbb6dc-c33a-4886-91c9-3b8ee1fdde32\n");
  auto missing = Kubectl(sim.kubeconfig(), {"get", "pv", "nope"});
  EXPECT_EQ(missing.exitCode, 1);
  // kubectl composes this text from the error object in the answer, so the reason, the resource
  // and the name all have to be served correctly.
  EXPECT_EQ(missing.err, "Error from server (NotFound): persistentvolumes \"nope\" not found\n");

  auto backups = Kubectl(sim.kubeconfig(), {"get", "backups.velero.io", "-n", "apps", "-o", "json"});
  ASSERT_EQ(backups.exitCode, 0) << backups.err;
  EXPECT_EQ(ItemNames(backups.out), std::vector<std::string>{"apps/ledger-before-migration"});

  // kubectl's dispatcher asks for the server version before anything else.
  auto requests = sim.Requests();
  // Has to stop the test on failure, since front() on an empty vector is undefined.
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.front().path, "/version");
  EXPECT_EQ(requests.front().authorization, "Bearer");
}

// Each variant must lead to the same answer, whether it authenticates by token or by client
// certificate, from files or from inline data.
TEST(SimClusterKubectl, EveryKubeconfigVariantAuthenticates) {
  e2e::SimCluster sim(R"({"namespaces": ["default", "other"]})");
  for (const char* variant : {"token", "tokenFile", "certFiles", "certData", "insecure", "serverName"}) {
    SCOPED_TRACE(variant);
    // Leaves just this variant's requests in the log, so the last one below cannot come from the
    // variant before.
    sim.ClearRequests();
    auto r = Kubectl(sim.kubeconfig(variant), {"get", "namespaces", "-o", "name"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "namespace/default\nnamespace/other\n");
    auto requests = sim.Requests();
    ASSERT_FALSE(requests.empty());
    // The right output alone would not show that the credentials were recognised; a user in the
    // log does.
    EXPECT_NE(requests.back().user, "");
  }
}

TEST(SimClusterKubectl, ServesTheDemoScenario) {
  e2e::SimCluster sim(e2e::SimCluster::ScenarioFile("demo.json"));
  auto backups = Kubectl(sim.kubeconfig(), {"get", "backups.velero.io", "-n", "velero", "-o", "json"});
  ASSERT_EQ(backups.exitCode, 0) << backups.err;
  // This count and the one of the pods below mirror demo.json: a backup added to the velero
  // namespace, or a pod added to any namespace, must be counted here too.
  EXPECT_EQ(ItemNames(backups.out).size(), 7u);
  auto pods = Kubectl(sim.kubeconfig(), {"get", "pods", "--all-namespaces", "-o", "json"});
  ASSERT_EQ(pods.exitCode, 0) << pods.err;
  EXPECT_EQ(ItemNames(pods.out).size(), 14u);
}

// The scenario has no Velero objects, so kubectl fails while it looks up the resource type. That
// message differs from the NotFound of a single missing object, which would mean that the type
// itself is served.
TEST(SimClusterKubectl, VeleroIsUnknownWhenTheScenarioHasNone) {
  e2e::SimCluster sim(R"({"namespaces": ["default"]})");
  auto r = Kubectl(sim.kubeconfig(), {"get", "backups.velero.io", "-A"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("the server doesn't have a resource type \"backups\""), std::string::npos) << r.err;
}

}  // namespace
