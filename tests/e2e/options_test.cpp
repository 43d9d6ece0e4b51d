// The options that narrow a check (namespaces, exclusion patterns, label selectors), choose the
// kubeconfig context, and add performance data: what the checks print and what they ask.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "perfdata_reader.h"
#include "process.h"
#include "scratch_files.h"
#include "shared_cluster_test.h"
#include "simcluster.h"

namespace {

// The simulated cluster sim_ is reached from a static method, so it belongs to the fixture class
// and not to one test. A test that compares the request log therefore empties it first, usually by
// calling Requests() and dropping the result.
class Options : public e2e::SharedClusterTest<Options> {
 public:
  static constexpr const char* kScenario = "workloads.json";

 protected:
  // "path?query" of every request since the last call.
  static std::vector<std::string> Requests() {
    // Drains the log: a second call in a row returns an empty list. Queries stay percent-encoded
    // as recorded, so path /api/v1/persistentvolumes with query labelSelector=%21nosuch becomes
    // "/api/v1/persistentvolumes?labelSelector=%21nosuch".
    std::vector<std::string> seen;
    for (const auto& r : sim_->Requests()) seen.push_back(r.query.empty() ? r.path : r.path + "?" + r.query);
    sim_->ClearRequests();
    return seen;
  }
};

// Mixes namespaced kinds with the cluster-wide nodes and pvs, so loops over it cover both.
// volumehealth stays out because it refuses --selector, as the exit status two test shows.
const char* const kCheckedKinds[] = {"pods", "deployments", "daemonsets", "replicasets", "statefulsets",
                                     "jobs", "nodes",       "pvcs",       "pvs",         "ingresses"};

TEST_F(Options, FiltersNarrowTheChecksAndNamedNamespacesAreReadOneByOne) {
  // requests is compared as a whole, so it fixes the order and the number of requests as well as
  // their paths.
  struct Case {
    std::vector<std::string> args;
    std::string out;
    std::vector<std::string> requests;
  };
  const std::string kFailedVolume =
      "> PV pvc-c81052c9-2dae-431f-be6f-51dc7af95135 is Critical. Volume is Failed. Claimed by shop/upload-scratch. "
      "error getting deleter volume plugin for volume \"pvc-c81052c9-2dae-431f-be6f-51dc7af95135\": no deletable "
      "volume plugin matched";
  // In the first case batch is named twice but looked up and listed once. Named namespaces are
  // looked up in the order given, all before the first list. An excluded name is dropped before
  // its lookup, as kube-system is by "[k]ube-*". Volumes are listed once for the whole cluster and
  // narrowed by the namespace of their claim: naming shop drops the unclaimed pv-free, while
  // excluding "def*" keeps it.
  const Case cases[] = {
      {{"check", "pods", "-a", "-n", "batch,default", "--namespace", "batch"},
       "Pods is Ok\n> Pod default/storefront-6c9f8d7b5-q4x7z is Ok. Status is Running",
       {"/api/v1/namespaces/batch", "/api/v1/namespaces/default", "/api/v1/namespaces/batch/pods",
        "/api/v1/namespaces/default/pods"}},
      // A namespace that does not exist is no empty one; one excluded is not read.
      {{"check", "pods", "-a", "-n", "nosuch,default,batch", "--excludeNamespace", "b*"},
       "Pods is Unknown\n> Namespace nosuch is Unknown. Namespace does not exist\n"
       "> Pod default/storefront-6c9f8d7b5-q4x7z is Ok. Status is Running",
       {"/api/v1/namespaces/nosuch", "/api/v1/namespaces/default", "/api/v1/namespaces/default/pods"}},
      {{"check", "ingresses", "-n", "nosuch"},
       "Ingresses is Unknown\n> Namespace nosuch is Unknown. Namespace does not exist",
       {"/api/v1/namespaces/nosuch"}},
      {{"check", "deployments", "-a", "--excludeNamespace", "kube-*", "--excludeNamespace", "sh?p"},
       "Deployments is Ok\n> Deployment default/storefront is Ok. Current replicas: 1/1",
       {"/api/v1/namespaces", "/apis/apps/v1/namespaces/default/deployments",
        "/apis/apps/v1/namespaces/batch/deployments"}},
      {{"check", "deployments", "-n", "kube-system,shop", "--excludeNamespace", "[k]ube-*", "-l",
        "app.kubernetes.io/part-of=shop"},
       "Deployments is Critical\n> Deployment shop/checkout-api is Critical. Currently missing replicas: 0/1",
       {"/api/v1/namespaces/shop",
        "/apis/apps/v1/namespaces/shop/deployments?labelSelector=app.kubernetes.io%2Fpart-of%3Dshop"}},
      {{"check", "pvs", "-a", "-n", "shop"},
       "PVs is Critical\n" + kFailedVolume,
       {"/api/v1/namespaces/shop", "/api/v1/persistentvolumes"}},
      {{"check", "pvs", "-n", "shop,nosuch"},
       "PVs is Critical\n> Namespace nosuch is Unknown. Namespace does not exist\n" + kFailedVolume,
       {"/api/v1/namespaces/shop", "/api/v1/namespaces/nosuch", "/api/v1/persistentvolumes"}},
      {{"check", "pvs", "-a", "--excludeNamespace", "def*", "-l", "!nosuch"},
       "PVs is Critical\n" + kFailedVolume + "\n> PV pv-free is Ok. Volume is Available. Claimed by none.",
       {"/api/v1/persistentvolumes?labelSelector=%21nosuch"}},
  };
  // Requests left from before this test would otherwise be counted against the first case.
  Requests();
  for (const auto& c : cases) {
    auto r = Run(c.args);
    EXPECT_EQ(r.out, c.out) << c.args[1];
    EXPECT_EQ(r.err, "") << c.args[1];
    // Reading the log also empties it, so each case sees its own requests only.
    EXPECT_EQ(Requests(), c.requests) << c.args[1];
  }
}

TEST_F(Options, SelectorGoesWithEveryListOfCheckedObjectsAndNeverWithTheNamespaceList) {
  // The form encoding of "tier in (db,cache),app!=web": spaces become +, the parentheses %28 and
  // %29, commas %2C, and != becomes %21%3D.
  const std::string query = "labelSelector=tier+in+%28db%2Ccache%29%2Capp%21%3Dweb";
  Requests();
  for (const char* kind : kCheckedKinds) {
    auto r = Run({"check", kind, "-l", "tier in (db,cache),app!=web"});
    EXPECT_EQ(r.exitCode, 0) << kind << ": " << r.out << r.err;
    // The raw records are used here because path and query are judged separately; the log must
    // then be cleared by hand before the next kind.
    auto seen = sim_->Requests();
    sim_->ClearRequests();
    // With an empty log the loop below would pass without having compared anything.
    ASSERT_FALSE(seen.empty()) << kind;
    // A selector describes the checked objects. Sent with the namespace list, it would drop each
    // namespace that lacks those labels, together with the matching objects inside it.
    for (const auto& request : seen)
      EXPECT_EQ(request.query, request.path == "/api/v1/namespaces" ? "" : query) << kind << " " << request.path;
  }
}

TEST_F(Options, CommandLinesTheChecksCannotHonourEndWithExitStatusTwo) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"check", "nodes", "-n", "shop"}, "flag \"--namespace\" does not apply to nodes: nodes are not namespaced"},
      {{"check", "nodes", "--excludeNamespace", "kube-*"},
       "flag \"--excludeNamespace\" does not apply to nodes: nodes are not namespaced"},
      {{"check", "volumehealth", "--nodeName", "n", "-l", "app=x"},
       "flag \"--selector\" does not apply to volumehealth: its volumes are found through their attachments to "
       "the node, not by label"},
      {{"check", "pods", "--excludeNamespace", "kube-[a"},
       "invalid argument \"kube-[a\" for \"--excludeNamespace\" flag: syntax error in pattern"},
      {{"check", "pods", "-n", "a\"b"},
       "invalid argument \"a\\\"b\" for \"-n, --namespace\" flag: parse error on line 1, column 2: bare \" in "
       "non-quoted field"},
  };
  Requests();
  // The message appears twice: alone on standard output, and on standard error after "Error: "
  // with the usage text behind it. The usage text itself is not compared.
  for (const auto& [args, message] : cases) {
    auto r = Run(args);
    EXPECT_EQ(r.exitCode, 2) << args[1];
    EXPECT_EQ(r.out, message + "\n");
    EXPECT_TRUE(r.err.starts_with("Error: " + message + "\nUsage:\n")) << r.err;
  }
  // Read once after the loop, so it proves for all the cases together that the command line was
  // refused before anything was asked of the server.
  EXPECT_EQ(Requests(), std::vector<std::string>{});
}

TEST_F(Options, TheServersAnswerToABadSelectorEndsTheRun) {
  // This selector passes the command line's own checks and is refused by the server. Hence there
  // is no "Error: " prefix and no usage text, unlike the refusals in the test above.
  auto r = Run({"check", "pods", "-l", "app web"});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "unable to parse requirement: found 'web', expected: in, notin, =, ==, !=, gt, lt\n");
}

TEST_F(Options, ContextChoosesAnotherClusterOfTheKubeconfig) {
  // A different scenario from the fixture's, served under its own address, CA and token, so the
  // chosen context must bring all three along.
  e2e::SimCluster second(e2e::SimCluster::ScenarioFile("default-pods.json"));
  // The workloads cluster's file with a second cluster, user and context for the other server.
  std::string both = sim_->EditedKubeconfig(
      "token", "contexts:\n",
      "- name: second\n  cluster:\n    server: \"" + second.url() + "\"\n    certificate-authority: \"" +
          second.caFile() + "\"\ncontexts:\n- name: second\n  context:\n    cluster: second\n    user: second-user\n");
  // Until here both holds the path of the edited file; from here on it holds the file's text.
  both = testing_files::ReadFile(both);
  // Puts the second user ahead of the existing ones; 7 is the length of "users:\n". If that line
  // were absent, replace would throw std::out_of_range and the test would fail.
  both.replace(both.find("users:\n"), 7,
               "users:\n- name: second-user\n  user:\n    token: \"" + second.token() + "\"\n");
  testing_files::ScratchDir dir;
  const std::string file = dir.Write("kubeconfig", both);

  Requests();
  // The reference run uses the second cluster's own kubeconfig; choosing the context must give the
  // same text and exit status.
  auto direct = e2e::RunOrvasse({"--kubeconfig", second.kubeconfig(), "check", "pods", "-a"});
  // Forgets the reference run, so that the requests found below can only come from the run with
  // --context.
  second.ClearRequests();
  auto chosen = e2e::RunOrvasse({"--kubeconfig", file, "--context", "second", "check", "pods", "-a"});
  EXPECT_EQ(chosen.out, direct.out);
  EXPECT_EQ(chosen.exitCode, direct.exitCode) << chosen.err;
  EXPECT_FALSE(second.Requests().empty());
  // The cluster the file was first written for must not have been contacted at all.
  EXPECT_EQ(Requests(), std::vector<std::string>{});

  auto unknown = e2e::RunOrvasse({"--kubeconfig", file, "--context", "nosuch", "check", "pods"});
  EXPECT_EQ(unknown.exitCode, 2);
  EXPECT_EQ(unknown.err, "context \"nosuch\" does not exist\n");

  // AgentEnvironment() points HOME at a missing folder and unsets KUBECONFIG, so no default
  // kubeconfig can stand in for the missing option.
  auto withoutFile = e2e::RunOrvasse({"--context", "second", "check", "pods"}, e2e::AgentEnvironment());
  EXPECT_EQ(withoutFile.exitCode, 2);
  EXPECT_TRUE(withoutFile.err.starts_with("Error: flag \"--context\" needs a kubeconfig file")) << withoutFile.err;
}

TEST_F(Options, PerfdataOfEveryCheckReadsBackAndLeavesTheTextAsItWas) {
  for (const char* kind : kCheckedKinds) {
    for (bool includeOk : {false, true}) {
      std::vector<std::string> args = {"check", kind};
      if (includeOk) args.push_back("-a");
      auto plain = Run(args);
      args.push_back("--perfdata");
      auto withPerfdata = Run(args);
      auto [text, perfdata] = e2e::SplitPluginOutput(withPerfdata.out);
      std::string expected = plain.out;
      // The performance data belongs at the end of the first line, or of the whole text when there
      // is one line only: "Pods is Ok\n> ..." becomes "Pods is Ok | examined=...\n> ...".
      EXPECT_EQ(withPerfdata.out, expected.insert(std::min(expected.find('\n'), expected.size()), " | " + perfdata));
      EXPECT_EQ(withPerfdata.exitCode, plain.exitCode) << kind;
      const auto items = e2e::ReadPerfdata(perfdata);
      std::map<std::string, double> counts;
      for (const char* label : {"examined", "ok", "warning", "critical", "unknown"}) {
        // PerfdataItem throws when the label is missing, which fails the test, so all five counts
        // must be present.
        const auto& item = e2e::PerfdataItem(items, label);
        EXPECT_EQ(item.min, "0") << kind << " " << label;
        counts[label] = item.value;
      }
      // Examined may exceed the sum of the four states, but never fall below it.
      EXPECT_GE(counts["examined"], counts["ok"] + counts["warning"] + counts["critical"] + counts["unknown"]);
      // The OK lines are counted whether or not they are shown.
      size_t okLines = 0;
      // The full stop and space in the search text keep the headline out of the count: "Pods is
      // Ok" ends its line there, while "> Pod ... is Ok. Status is Running" matches.
      for (size_t at = 0; (at = text.find(" is Ok. ", at)) != std::string::npos; ++at) ++okLines;
      EXPECT_EQ(includeOk ? counts["ok"] : 0.0, static_cast<double>(okLines)) << kind << "\n" << text;
    }
  }
}

TEST_F(Options, JsonGainsPerfdataOnlyWhenAsked) {
  auto plain = Run({"check", "pvcs", "-j"});
  auto asked = Run({"check", "pvcs", "-j", "--perfdata"});
  EXPECT_EQ(plain.out.find("Perfdata"), std::string::npos);
  // The counts add up here: 3 ok, 1 warning, 1 critical and 0 unknown make the 5 examined.
  const std::string member = "  \"Perfdata\": \"examined=5;;;0 ok=3;;;0 warning=1;;;0 critical=1;;;0 unknown=0;;;0\"\n";
  ASSERT_NE(asked.out.find(member), std::string::npos) << asked.out;
  std::string withoutMember = asked.out;
  withoutMember.erase(withoutMember.find(member), member.size());
  // Perfdata is the last member, so the array before it gains a comma. Once the member is cut out,
  // that comma has to go too before the rest can equal the plain output; rfind picks the bracket
  // nearest the end.
  EXPECT_EQ(withoutMember.replace(withoutMember.rfind("  ],\n"), 5, "  ]\n"), plain.out);
}

}  // namespace
