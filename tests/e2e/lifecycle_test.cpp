// What one run writes where, as a monitoring agent sees it: the report text without a final
// line feed and with the exit status, the JSON document with its escapes, progress lines, and
// API answers the client cannot read, which end the run with nothing on stdout.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "process.h"
#include "simcluster.h"

namespace {

// Both lines go to stdout ahead of the report, so -v cases expect them as a prefix of the output.
constexpr const char* kProgress = "Preparing check data ...\nconverting check data for stdout ...\n";

// Puts the kubeconfig option ahead of the command. args is a copy, so the callers' case tables
// keep their words.
e2e::ProcessResult Orvasse(const e2e::SimCluster& sim, std::vector<std::string> args) {
  args.insert(args.begin(), {"--kubeconfig", sim.kubeconfig()});
  return e2e::RunOrvasse(args, e2e::AgentEnvironment());
}

// Besides the plain call, the cases pin that extra words after the check change nothing, that -v
// works before or after the command, and that --includeOk lists subjects that are Ok.
TEST(Lifecycle, HealthyPodsGiveTheCheckLineAlone) {
  e2e::SimCluster sim(e2e::SimCluster::ScenarioFile("lifecycle.json"));
  struct Case {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{"check", "pods"}, "Pods is Ok"},
      {{"check", "pods", "extra", "words"}, "Pods is Ok"},
      {{"-v", "check", "pods"}, std::string(kProgress) + "Pods is Ok"},
      {{"check", "pods", "-v"}, std::string(kProgress) + "Pods is Ok"},
      {{"check", "pods", "--includeOk"},
       "Pods is Ok\n> Pod default/storefront-6c9f8d7b5-q4x7z is Ok. Status is Running"},
  };
  for (const auto& c : cases) {
    auto r = Orvasse(sim, c.args);
    EXPECT_EQ(r.out, c.out) << c.args.back();
    EXPECT_EQ(r.exitCode, 0) << c.args.back() << ": " << r.err;
    EXPECT_EQ(r.err, "") << c.args.back();
  }
}

// Warning ranks above Unknown; the text's exit status is the merged one, JSON's always 0.
TEST(Lifecycle, ExitStatusIsTheMergedStatusInTextModeOnly) {
  e2e::SimCluster sim(e2e::SimCluster::ScenarioFile("lifecycle.json"));
  // The pvcs case is the one that shows the ranking: its subjects are Warning (1) and Unknown (3),
  // and the run must exit with 1, where the larger number would give 3. Its text also ends right
  // after "Claim is", without a trailing blank.
  struct Case {
    std::string check;
    int exitCode;
    std::string out;
  } cases[] = {
      {"pvcs", 1,
       "Pvcs is Warning\n> PVC default/data is Warning. Claim is Pending\n> PVC default/fresh is Unknown. Claim is"},
      {"pvs", 3, "PVs is Unknown\n> PV pv-new is Unknown. Volume is . Claimed by none."},
  };
  for (const auto& c : cases) {
    auto r = Orvasse(sim, {"check", c.check});
    EXPECT_EQ(r.exitCode, c.exitCode) << c.check << ": " << r.err;
    EXPECT_EQ(r.out, c.out) << c.check;
  }
  // The same Unknown result as the pvs case above: the 3 moves into the document and the process
  // exits with 0.
  auto json = Orvasse(sim, {"check", "pvs", "-j"});
  EXPECT_EQ(json.exitCode, 0) << json.err;
  EXPECT_TRUE(json.out.starts_with("{\n  \"IC2Status\": 3,\n")) << json.out;
}

TEST(Lifecycle, ClusterWithoutNamespacesIsOk) {
  e2e::SimCluster sim(R"({"namespaces": []})");
  auto text = Orvasse(sim, {"check", "pods"});
  EXPECT_EQ(text.out, "Pods is Ok");
  EXPECT_EQ(text.exitCode, 0) << text.err;
  // Compared before the second run, while the log holds the first run's requests alone. The single
  // path shows that no pods are asked for when there is no namespace.
  EXPECT_EQ(sim.RequestPaths(), std::vector<std::string>{"/api/v1/namespaces"});

  // With no subjects the document carries null, not an empty array, and unlike the text it ends
  // with a line feed.
  auto json = Orvasse(sim, {"check", "pods", "-j"});
  EXPECT_EQ(json.exitCode, 0);
  EXPECT_EQ(json.out,
            "{\n  \"IC2Status\": 0,\n  \"Summary\": \"\",\n  \"Checks\": [\n    {\n      \"Type\": \"Pods\",\n"
            "      \"IC2Status\": 0,\n      \"Summary\": \"\",\n      \"Subjects\": null\n    }\n  ]\n}\n");
}

// The API transports the text with JSON escapes; the report prints it raw, the JSON document
// with its own escapes. Trailing Unicode white space leaves the text, not the document.
TEST(Lifecycle, ReasonsNeedingEscapes) {
  e2e::SimCluster sim(R"({"namespaces": ["shop"], "objects": {"shop": {"pods": [{"metadata": {"name": "odd"},
      "status": {"phase": "Failed",
                 "reason": "a<b>c&d\"e\\f\tg\u2028h\u2029i\u0001j\u007f Gr\u00fc\u00dfe \u65e5\u672c\u00a0"}}]}}})");
  auto text = Orvasse(sim, {"check", "pods"});
  EXPECT_EQ(text.exitCode, 2) << text.err;
  // The reason ends in U+00A0, a no-break space. It is missing here because the text loses
  // trailing white space, while the JSON document below still has it.
  EXPECT_EQ(text.out,
            "Pods is Critical\n> Pod shop/odd is Critical. Status is Failed, reason: "
            "a<b>c&d\"e\\f\tg\u2028h\u2029i\x01j\x7f Gr\u00fc\u00dfe \u65e5\u672c");

  auto json = Orvasse(sim, {"check", "pods", "-j"});
  EXPECT_EQ(json.exitCode, 0) << json.err;
  EXPECT_EQ(json.err, "");
  EXPECT_EQ(json.out,
            "{\n  \"IC2Status\": 2,\n  \"Summary\": \"\",\n  \"Checks\": [\n    {\n      \"Type\": \"Pods\",\n"
            "      \"IC2Status\": 2,\n      \"Summary\": \"\",\n      \"Subjects\": [\n        {\n"
            "          \"Name\": \"odd\",\n          \"Type\": \"Pod\",\n          \"Namespace\": \"shop\",\n"
            "          \"Summary\": \"Status is Failed, reason: "
            R"(a\u003cb\u003ec\u0026d\"e\\f\tg\u2028h\u2029i\u0001j)"
            "\x7f Gr\u00fc\u00dfe \u65e5\u672c\u00a0\",\n"
            "          \"Description\": \"\",\n          \"IC2Status\": 2\n        }\n      ]\n    }\n  ]\n}\n");
}

// Covers a string where a number belongs, a string where a list belongs, a malformed time and a
// list of another kind. The first three messages also name the object at fault.
TEST(Lifecycle, AnswersTheClientCannotReadEndTheRun) {
  e2e::SimCluster sim(e2e::SimCluster::ScenarioFile("lifecycle.json"));
  struct Case {
    std::vector<std::string> args;
    std::string out;
    std::string err;
  } cases[] = {
      {{"check", "deployments"},
       "",
       "json: cannot unmarshal string into Go struct field DeploymentStatus.items.status.availableReplicas of type "
       "int32 (Deployment \"default/web\")"},
      {{"check", "jobs", "-j"},
       "",
       "json: cannot unmarshal string into Go struct field JobStatus.items.status.conditions of type "
       "[]v1.JobCondition (Job \"default/nightly\")"},
      {{"check", "velerobackups"},
       "",
       "parsing time \"2024-03-01 10:15:00Z\" as \"2006-01-02T15:04:05Z07:00\": cannot parse \" 10:15:00Z\" as "
       "\"T\" in Go struct field BackupStatus.items.status.expiration (Backup \"default/daily\")"},
      {{"-v", "check", "nodes"},
       "Preparing check data ...\n",
       "the server answered with kind \"PodList\" where \"NodeList\" was expected (get nodes)"},
  };
  // Exit status 2 holds with -j too, unlike a JSON run that succeeds. The -v case expects only the
  // first progress line, since the run ends before the conversion is announced.
  for (const auto& c : cases) {
    auto r = Orvasse(sim, c.args);
    EXPECT_EQ(r.exitCode, 2) << c.args[1];
    EXPECT_EQ(r.out, c.out) << c.args[1];
    // Stderr must hold the message and one line feed, nothing more.
    EXPECT_EQ(r.err, c.err + "\n") << c.args[1];
  }
}

}  // namespace
