// orvasse as a real Icinga 2 runs it: the shipped check commands (icinga2/orvasse.conf) and the
// Service rules of docs/icinga2.md, both loaded unchanged, with Hosts pointing at simulated
// clusters. What Icinga shows must be what the binary prints, and the command line it ran the
// one the docs promise.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "documented_config.h"
#include "icinga2_sandbox.h"
#include "ingress_hosts.h"
#include "perfdata_reader.h"
#include "private_network.h"
#include "process.h"
#include "quoted.h"
#include "scratch_files.h"
#include "simcluster.h"

using testing::HasSubstr;
using testing_files::Quoted;

namespace {

constexpr const char* kNotInstalled = "icinga2 is not installed (scripts/install-deps installs icinga2-bin)";
constexpr auto kResultsLimit = std::chrono::seconds(60);

const std::vector<std::string> kClusterChecks = {"daemonsets",  "deployments",  "ingresses",     "jobs",
                                                 "nodes",       "pods",         "pvcs",          "pvs",
                                                 "replicasets", "statefulsets", "velerobackups", "veleroschedules"};

// What Icinga must show for one Service.
struct ExpectedService {
  std::vector<std::string> command;  // filled in from the Host
  std::optional<int> state;          // none: only that it equals the binary's exit status
  std::string outputHas;
  std::vector<std::string> checkOptions;  // after the check's name and the Host's options
};

class MonitoredClusters {
 public:
  // A Host that stands for a cluster, as docs/icinga2.md sets one up, with the binary under
  // test; moreVars in Icinga 2 syntax, one per line, and the options they add to every check.
  // byCheck holds what each check must show, "*" what the others must.
  void Cluster(const std::string& host, const std::string& kubeconfig, const std::string& moreVars,
               const std::vector<std::string>& hostOptions, const std::map<std::string, ExpectedService>& byCheck) {
    objects_ += "object Host " + Quoted(host) + " {\n  import \"generic-host\"\n  vars.kubernetes_cluster = true\n" +
                "  vars.orvasse_binary = " + Quoted(e2e::OrvasseBinary()) +
                "\n  vars.orvasse_kubeconfig = " + Quoted(kubeconfig) + "\n" + moreVars + "}\n";
    for (const auto& check : kClusterChecks) {
      auto it = byCheck.find(check);
      if (it == byCheck.end()) it = byCheck.find("*");
      ExpectedService expected = it == byCheck.end() ? ExpectedService{} : it->second;
      expected.command = {e2e::OrvasseBinary(), "--kubeconfig", kubeconfig, "check", check};
      expected.command.insert(expected.command.end(), hostOptions.begin(), hostOptions.end());
      expected.command.insert(expected.command.end(), expected.checkOptions.begin(), expected.checkOptions.end());
      expected_[host + "!k8s-" + check] = expected;
    }
  }

  // A Kubernetes node whose Icinga 2 agent is this sandbox's own node.
  void Node(const std::string& host, const std::string& kubeconfig, const std::string& kubelet,
            ExpectedService expected) {
    objects_ += "object Host " + Quoted(host) +
                " {\n  import \"generic-host\"\n  zone = ZoneName\n  vars.agent_endpoint = NodeName\n" +
                "  vars.kubernetes_node = " + Quoted(host) +
                "\n  vars.orvasse_binary = " + Quoted(e2e::OrvasseBinary()) +
                "\n  vars.orvasse_kubeconfig = " + Quoted(kubeconfig) +
                "\n  vars.orvasse_var_path = " + Quoted(kubelet) + "\n}\n";
    expected.command = {e2e::OrvasseBinary(), "--kubeconfig", kubeconfig,  "check", "volumehealth",
                        "--nodeName",         host,           "--varPath", kubelet};
    expected_[host + "!k8s-volumehealth"] = expected;
  }

  // Runs Icinga 2 until every Service has a result, then holds each against the binary run
  // again with the command line Icinga ran.
  void Verify() const {
    std::vector<e2e::IcingaService> services;
    {
      e2e::Icinga2Sandbox icinga(e2e::kTestTemplates + objects_ + e2e::DocumentedBlock("service rules"));
      try {
        services = icinga.WaitForCheckResults(kResultsLimit);
      } catch (const std::exception& e) {
        FAIL() << e.what() << "\n" << icinga.Log();
      }
    }
    std::vector<std::string> names;
    for (const auto& service : services) names.push_back(service.name);
    std::vector<std::string> wanted;
    for (const auto& [name, expected] : expected_) wanted.push_back(name);
    ASSERT_EQ(names, wanted);

    for (const auto& service : services) {
      SCOPED_TRACE(service.name);
      const ExpectedService& expected = expected_.at(service.name);
      EXPECT_EQ(service.command, expected.command);
      if (expected.state) {
        EXPECT_EQ(service.state, *expected.state);
      }
      EXPECT_THAT(service.output, HasSubstr(expected.outputHas));
      ExpectWhatTheBinaryPrints(service);
    }
  }

 private:
  static std::string Trimmed(const std::string& text) {
    const char* space = " \t\r\n\v\f";
    size_t first = text.find_first_not_of(space);
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(space) - first + 1);
  }

  static std::vector<std::string> Labels(const std::vector<std::string>& perfdataTexts) {
    std::vector<std::string> labels;
    for (const auto& text : perfdataTexts)
      for (const auto& item : e2e::ReadPerfdata(text)) labels.push_back(item.label);
    return labels;
  }

  static void ExpectWhatTheBinaryPrints(const e2e::IcingaService& service) {
    EXPECT_EQ(service.state, service.exitStatus);
    // Only orvasse's own performance data may reach Icinga as such: a '|' of a line never
    // leaves orvasse's text mode.
    EXPECT_EQ(service.output.find('|'), std::string::npos) << service.output;
    e2e::ProcessResult run = e2e::RunProcess(service.command, e2e::AgentEnvironment());
    EXPECT_EQ(run.exitCode, service.exitStatus);
    // A report on standard output, or an error on standard error, never both; Icinga 2 reads
    // the two as one stream and trims it.
    EXPECT_TRUE(run.out.empty() || run.err.empty()) << run.out << run.err;
    auto [text, perfdata] = e2e::SplitPluginOutput(Trimmed(run.out + run.err));
    EXPECT_EQ(service.output, text);
    const bool asked = std::find(service.command.begin(), service.command.end(), "--perfdata") != service.command.end();
    EXPECT_EQ(!perfdata.empty(), asked && run.err.empty()) << run.out;
    // Icinga 2 read every item the binary wrote (values such as ages move between the runs).
    EXPECT_EQ(Labels(service.performanceData), Labels({perfdata}));
  }

  std::string objects_;
  std::map<std::string, ExpectedService> expected_;
};

TEST(Icinga2, ShowsWhatTheBinaryPrintsForEveryCheck) {
  if (!e2e::Icinga2Sandbox::Installed()) GTEST_SKIP() << kNotInstalled;
  e2e::SimCluster troubled(e2e::SimCluster::ScenarioFile("icinga2-troubled.json"));
  e2e::SimCluster healthy(e2e::SimCluster::ScenarioFile("icinga2-healthy.json"));
  e2e::SimCluster failing(e2e::SimCluster::ScenarioFile("icinga2-failing.json"));
  const std::string unreachable = troubled.EditedKubeconfig("token", troubled.url(), "https://127.0.0.1:1");
  const std::string broken = troubled.stateDir() + "/broken.kubeconfig";
  testing_files::WriteFile(broken, "apiVersion: v1\nkind: Config\nclusters: [\n");
  // A kubelet folder without mounts: CSI volumes lack their mount folder.
  const std::string kubelet = troubled.stateDir() + "/kubelet";
  std::filesystem::create_directories(kubelet);

  MonitoredClusters monitored;
  monitored.Cluster(
      "k8s-troubled", troubled.kubeconfig(), "  vars.orvasse_include_ok = true\n", {"--includeOk"},
      {{"*", {.state = 2}},
       {"deployments", {.state = 1, .outputHas = "> Deployment shop/web is Ok."}},
       {"ingresses", {.state = 0}},
       {"pods", {.state = 2, .outputHas = "> Pod shop/cart-0 is Critical. Status is Failed, reason: a¦b=c"}},
       {"pvcs", {.state = 1}},
       {"pvs", {.state = 1}},
       {"veleroschedules", {.state = 2, .outputHas = "> VeleroSchedule velero/hourly is Unknown."}}});
  monitored.Cluster("k8s-healthy", healthy.kubeconfig(), "", {}, {{"*", {.state = 0, .outputHas = " is Ok"}}});
  monitored.Cluster("k8s-failing", failing.kubeconfig(), "", {},
                    {{"*", {.state = 2, .outputHas = "storage backend unavailable: shard¦state=degraded"}}});
  monitored.Cluster("k8s-unreachable", unreachable, "", {},
                    {{"*", {.state = 2, .outputHas = "dial tcp 127.0.0.1:1: connect: connection refused"}}});
  monitored.Cluster("k8s-broken", broken, "", {},
                    {{"*", {.state = 2, .outputHas = "error loading config file \"" + broken + "\": yaml: "}}});
  monitored.Node("node-a", troubled.kubeconfig(), kubelet,
                 {.state = 2, .outputHas = "is Critical. Volume handle directory does not exist"});
  monitored.Node("node-b", healthy.kubeconfig(), kubelet, {.state = 0, .outputHas = "VolumeHealth is Ok"});
  monitored.Verify();
}

TEST(Icinga2, ReadsEveryItemOfThePerformanceData) {
  if (!e2e::Icinga2Sandbox::Installed()) GTEST_SKIP() << kNotInstalled;
  e2e::SimCluster troubled(e2e::SimCluster::ScenarioFile("icinga2-troubled.json"));
  MonitoredClusters monitored;
  monitored.Cluster("k8s-graphed", troubled.kubeconfig(),
                    "  vars.orvasse_include_ok = true\n  vars.orvasse_perfdata = true\n", {"--includeOk", "--perfdata"},
                    {});
  monitored.Verify();
}

// Ingress hosts are probed on ports 443 and 80 under their own names: the test servers run in a
// private network where those names resolve, as in the ingress check's own tests.
TEST(Icinga2, ShowsTheIngressProbesAsTheBinaryPrintsThem) {
  if (!e2e::Icinga2Sandbox::Installed()) GTEST_SKIP() << kNotInstalled;
  const auto& certs = e2e::TestCertificates();
  e2e::PrivateNetwork network(
      {{certs.hostsFile, "/etc/hosts"}, {certs.caBundle, "/etc/ssl/certs/ca-certificates.crt"}});
  if (!network.ok()) GTEST_SKIP() << "needs a private network and mount namespace: " << network.error();
  e2e::IngressHosts hosts("{}");
  e2e::SimCluster troubled(e2e::SimCluster::ScenarioFile("icinga2-web-troubled.json"));
  e2e::SimCluster healthy(e2e::SimCluster::ScenarioFile("icinga2-web-healthy.json"));

  MonitoredClusters monitored;
  monitored.Cluster(
      "k8s-web-troubled", troubled.kubeconfig(),
      "  vars.orvasse_include_ok = true\n  vars.orvasse_ingress_probe_timeout = 2\n", {"--includeOk"},
      {{"ingresses",
        {.state = 2,
         .outputHas = "> Ingress web/legacy/hostname=refused.test is Critical. Connection failed. Server is "
                      "unavailable or doesn't support SSL certificate: ",
         // The probe time limit is an option of the ingress check alone.
         .checkOptions = {"--ingressProbeTimeout", "2"}}}});
  // With the certificate days and response time of every probe as performance data.
  monitored.Cluster("k8s-web-healthy", healthy.kubeconfig(), "  vars.orvasse_perfdata = true\n", {"--perfdata"},
                    {{"ingresses", {.state = 0}}});
  monitored.Verify();
}

TEST(Icinga2Output, JsonKeepsThePipe) {
  e2e::SimCluster troubled(e2e::SimCluster::ScenarioFile("icinga2-troubled.json"));
  e2e::SimCluster failing(e2e::SimCluster::ScenarioFile("icinga2-failing.json"));
  auto report = e2e::RunOrvasse({"--kubeconfig", troubled.kubeconfig(), "check", "pods", "--outputJson"},
                                e2e::AgentEnvironment());
  EXPECT_EQ(report.exitCode, 0) << report.err;
  EXPECT_THAT(report.out, HasSubstr("\"Summary\": \"Status is Failed, reason: a|b=c\""));
  auto error =
      e2e::RunOrvasse({"--kubeconfig", failing.kubeconfig(), "check", "pods", "--outputJson"}, e2e::AgentEnvironment());
  EXPECT_EQ(error.exitCode, 2);
  EXPECT_EQ(error.out, "");
  EXPECT_EQ(error.err, "storage backend unavailable: shard|state=degraded\n");
}

}  // namespace
