// orvasse as a real Icinga 2 runs it: the shipped check commands (icinga2/orvasse.conf) and the
// Service and Dependency rules of docs/icinga2.md, all loaded unchanged, with Hosts pointing at
// simulated clusters. What Icinga shows must be what the binary prints, and the command line it
// ran the one the docs promise.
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

constexpr const char* kNotInstalled = "icinga2 is not installed (scripts/install-deps --all installs icinga2-bin)";
constexpr auto kResultsLimit = std::chrono::seconds(60);

// An option as Icinga 2 passes it: the option and its value, or the option again before each
// element of an array.
using Option = std::vector<std::string>;

// The time limits the definitions give orvasse: orvasse.conf's default, and the documented
// k8s-ingresses rule's.
const Option kTimeLimit = {"--timeout", "50"};
const Option kIngressTimeLimit = {"--timeout", "170"};
// The documented k8s-api Service's selector, which no pod matches.
constexpr const char* kNoPod = "orvasse-api,!orvasse-api";

// Whether a command leaves out an option a Host sets: the ones its check refuses.
bool LeftOut(const std::string& check, const Option& option) {
  if (check == "nodes") return option[0] == "--namespace" || option[0] == "--excludeNamespace";
  if (check == "volumehealth") return option[0] == "--selector";
  return false;
}

// The command line of a check: Icinga 2 puts the check's options in alphabetical order.
std::vector<std::string> CommandLine(const std::string& kubeconfig, const std::string& check,
                                     std::vector<Option> options) {
  std::vector<std::string> line = {e2e::OrvasseBinary(), "--kubeconfig", kubeconfig, "check", check};
  std::stable_sort(options.begin(), options.end(), [](const Option& a, const Option& b) { return a[0] < b[0]; });
  for (const auto& option : options) line.insert(line.end(), option.begin(), option.end());
  return line;
}

// What Icinga must show for one Service.
struct ExpectedService {
  std::vector<std::string> command;  // filled in from the Host
  std::optional<int> state;          // none: only that it equals the binary's exit status
  std::string outputHas;
  std::vector<Option> checkOptions;  // besides the Host's options and the time limit
};

// The Host of a cluster as docs/icinga2.md sets one up, with the binary under test and moreVars
// in Icinga 2 syntax, one per line.
std::string ClusterHost(const std::string& host, const std::string& kubeconfig, const std::string& moreVars) {
  return "object Host " + Quoted(host) + " {\n  import \"generic-host\"\n  vars.kubernetes_cluster = true\n" +
         "  vars.orvasse_binary = " + Quoted(e2e::OrvasseBinary()) +
         "\n  vars.orvasse_kubeconfig = " + Quoted(kubeconfig) + "\n" + moreVars + "}\n";
}

// Every Service rule and Dependency docs/icinga2.md prints.
std::string DocumentedRules() { return e2e::DocumentedBlock("service rules") + e2e::DocumentedBlock("api dependency"); }

class MonitoredClusters {
 public:
  // A cluster's Host with moreVars and the options they add to the checks. byCheck holds what
  // each check ("api" for k8s-api) must show, "*" what the others must.
  void Cluster(const std::string& host, const std::string& kubeconfig, const std::string& moreVars,
               const std::vector<Option>& hostOptions, const std::map<std::string, ExpectedService>& byCheck) {
    objects_ += ClusterHost(host, kubeconfig, moreVars);
    auto lookUp = [&byCheck](const std::string& check) {
      auto it = byCheck.find(check);
      if (it == byCheck.end()) it = byCheck.find("*");
      return it == byCheck.end() ? ExpectedService{} : it->second;
    };
    for (const auto& check : e2e::kClusterChecks) {
      ExpectedService expected = lookUp(check);
      std::vector<Option> options = expected.checkOptions;
      for (const auto& option : hostOptions)
        if (!LeftOut(check, option)) options.push_back(option);
      options.push_back(check == "ingresses" ? kIngressTimeLimit : kTimeLimit);
      expected.command = CommandLine(kubeconfig, check, options);
      expected_[host + "!k8s-" + check] = expected;
    }
    // k8s-api lists pods in the Host's namespaces, or default, with a selector of its own.
    ExpectedService api = lookUp("api");
    std::vector<Option> options = {{"--namespace", "default"}, {"--selector", kNoPod}, kTimeLimit};
    for (const auto& option : hostOptions) {
      if (option[0] == "--namespace") options[0] = option;
      if (option[0] != "--namespace" && option[0] != "--excludeNamespace" && option[0] != "--selector")
        options.push_back(option);
    }
    api.command = CommandLine(kubeconfig, "pods", options);
    expected_[host + "!k8s-api"] = api;
  }

  // A Kubernetes node whose Icinga 2 agent is this sandbox's own node, with moreVars and the
  // options they add.
  void Node(const std::string& host, const std::string& kubeconfig, const std::string& kubelet,
            const std::string& moreVars, const std::vector<Option>& hostOptions, ExpectedService expected) {
    objects_ += "object Host " + Quoted(host) +
                " {\n  import \"generic-host\"\n  zone = ZoneName\n  vars.agent_endpoint = NodeName\n" +
                "  vars.kubernetes_node = " + Quoted(host) +
                "\n  vars.orvasse_binary = " + Quoted(e2e::OrvasseBinary()) +
                "\n  vars.orvasse_kubeconfig = " + Quoted(kubeconfig) +
                "\n  vars.orvasse_var_path = " + Quoted(kubelet) + "\n" + moreVars + "}\n";
    std::vector<Option> options = {{"--nodeName", host}, {"--varPath", kubelet}, kTimeLimit};
    for (const auto& option : hostOptions)
      if (!LeftOut("volumehealth", option)) options.push_back(option);
    expected.command = CommandLine(kubeconfig, "volumehealth", options);
    expected_[host + "!k8s-volumehealth"] = expected;
  }

  // Runs Icinga 2 until every Service has a result, then holds each against the binary run
  // again with the command line Icinga ran.
  void Verify() const {
    std::vector<e2e::IcingaService> services;
    {
      e2e::Icinga2Sandbox icinga(e2e::kTestTemplates + objects_ + DocumentedRules());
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
      "k8s-troubled", troubled.kubeconfig(), "  vars.orvasse_include_ok = true\n", {{"--includeOk"}},
      {{"*", {.state = 2}},
       {"api", {.state = 0, .outputHas = "Pods is Ok"}},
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
  monitored.Node("node-a", troubled.kubeconfig(), kubelet, "", {},
                 {.state = 2, .outputHas = "is Critical. Volume handle directory does not exist"});
  monitored.Node("node-b", healthy.kubeconfig(), kubelet, "", {}, {.state = 0, .outputHas = "VolumeHealth is Ok"});
  monitored.Verify();
}

TEST(Icinga2, ReadsEveryItemOfThePerformanceData) {
  if (!e2e::Icinga2Sandbox::Installed()) GTEST_SKIP() << kNotInstalled;
  e2e::SimCluster troubled(e2e::SimCluster::ScenarioFile("icinga2-troubled.json"));
  MonitoredClusters monitored;
  monitored.Cluster("k8s-graphed", troubled.kubeconfig(),
                    "  vars.orvasse_include_ok = true\n  vars.orvasse_perfdata = true\n",
                    {{"--includeOk"}, {"--perfdata"}}, {});
  monitored.Verify();
}

// The scoping variables set once on the Host, as deploy/README.md advises for a Role limited to
// some namespaces: every Service runs, each with the options its check takes.
TEST(Icinga2, RunsEveryServiceWithTheScopeSetOnTheHost) {
  if (!e2e::Icinga2Sandbox::Installed()) GTEST_SKIP() << kNotInstalled;
  e2e::SimCluster troubled(e2e::SimCluster::ScenarioFile("icinga2-troubled.json"));
  const std::string kubelet = troubled.stateDir() + "/kubelet";
  std::filesystem::create_directories(kubelet);
  // batch is named and then excluded; velero is not named; no object carries the label.
  const std::string scope =
      "  vars.orvasse_namespace = [ \"shop\", \"batch\" ]\n  vars.orvasse_exclude_namespace = [ \"bat*\" ]\n"
      "  vars.orvasse_selector = \"!canary\"\n";
  const std::vector<Option> scopeOptions = {
      {"--namespace", "shop", "--namespace", "batch"}, {"--excludeNamespace", "bat*"}, {"--selector", "!canary"}};

  MonitoredClusters monitored;
  monitored.Cluster("k8s-scoped", troubled.kubeconfig(), scope, scopeOptions,
                    {{"api", {.state = 0, .outputHas = "Pods is Ok"}},
                     {"jobs", {.state = 0, .outputHas = "Jobs is Ok"}},
                     {"nodes", {.state = 2, .outputHas = "> Node worker-2 is Critical."}},
                     {"pods", {.state = 2, .outputHas = "> Pod shop/cart-0 is Critical."}},
                     {"velerobackups", {.state = 0}}});
  monitored.Node("node-a", troubled.kubeconfig(), kubelet, scope, scopeOptions,
                 {.state = 2, .outputHas = "is Critical. Volume handle directory does not exist"});
  monitored.Verify();
}

// An API that cannot be reached, refuses the token or stalls is one problem: k8s-api's, in
// orvasse's words, while the cluster's other Services are unreachable (and still checked). A
// cluster whose API answers keeps every problem of its own.
TEST(Icinga2, AFailingApiIsOneProblem) {
  if (!e2e::Icinga2Sandbox::Installed()) GTEST_SKIP() << kNotInstalled;
  e2e::SimCluster troubled(e2e::SimCluster::ScenarioFile("icinga2-troubled.json"));
  e2e::SimCluster stalled(R"({"faults": [{"path": "*", "delayMs": 600000}]})");
  struct Cluster {
    std::string kubeconfig;
    std::string moreVars;
    int apiState;
    std::string apiOutput;
  };
  const std::map<std::string, Cluster> clusters = {
      {"k8s-refused", {troubled.EditedKubeconfig("token", troubled.token(), "refused-token"), "", 2, "Unauthorized"}},
      {"k8s-unreachable",
       {troubled.EditedKubeconfig("token", troubled.url(), "https://127.0.0.1:1"), "", 2,
        "dial tcp 127.0.0.1:1: connect: connection refused"}},
      // A time limit on the Host: orvasse ends the stalled runs, not Icinga.
      {"k8s-stalled",
       {stalled.kubeconfig(), "  vars.orvasse_timeout = 2\n", 3,
        "Pods is Unknown\nTimed out after 2 s, still waiting for the API server"}},
      {"k8s-troubled", {troubled.kubeconfig(), "", 0, "Pods is Ok"}},
  };
  std::string objects = e2e::kTestTemplates;
  for (const auto& [host, cluster] : clusters) objects += ClusterHost(host, cluster.kubeconfig, cluster.moreVars);
  auto clusterOf = [&clusters](const e2e::IcingaService& service) -> const Cluster& {
    return clusters.at(service.name.substr(0, service.name.find('!')));
  };
  auto isApi = [](const e2e::IcingaService& service) { return service.name.ends_with("!k8s-api"); };

  // Each Service has a result, and the others of a failing API one from since it failed.
  auto settled = [&](const e2e::IcingaService& s) {
    if (isApi(s)) return s.checked && s.state == clusterOf(s).apiState;
    return s.checked && (clusterOf(s).apiState == 0 || !s.reachable);
  };
  std::vector<e2e::IcingaService> services;
  {
    e2e::Icinga2Sandbox icinga(objects + DocumentedRules());
    try {
      services = icinga.WaitForServices(kResultsLimit, [&](const std::vector<e2e::IcingaService>& now) {
        return static_cast<size_t>(std::count_if(now.begin(), now.end(), [&](const auto& s) { return !settled(s); }));
      });
    } catch (const std::exception& e) {
      std::string unsettled;
      for (const auto& s : icinga.Services())
        if (!settled(s))
          unsettled +=
              s.name + ": state " + std::to_string(s.state) + (s.reachable ? ", reachable: " : ": ") + s.output + "\n";
      FAIL() << e.what() << "\n" << unsettled << icinga.Log();
    }
  }
  ASSERT_EQ(services.size(), clusters.size() * (e2e::kClusterChecks.size() + 1));
  for (const auto& service : services) {
    SCOPED_TRACE(service.name);
    const Cluster& cluster = clusterOf(service);
    if (isApi(service)) {
      EXPECT_EQ(service.state, cluster.apiState);
      EXPECT_THAT(service.output, HasSubstr(cluster.apiOutput));
      EXPECT_TRUE(service.reachable);
    } else {
      EXPECT_EQ(service.reachable, cluster.apiState == 0);
      if (cluster.apiState != 0) {
        EXPECT_NE(service.state, 0) << "a stale result: " << service.output;
      }
    }
  }
}

// orvasse's time limit stays below Icinga's, whichever sets it: the command or the Service.
TEST(Icinga2, TimeLimitStaysBelowIcingas) {
  if (!e2e::Icinga2Sandbox::Installed()) GTEST_SKIP() << kNotInstalled;
  e2e::SimCluster healthy(e2e::SimCluster::ScenarioFile("icinga2-healthy.json"));
  struct Case {
    std::string service;
    std::string command;
    std::string checkTimeout;  // Icinga 2 syntax; "" for the command's
    std::string orvasseTimeout;
  } cases[] = {
      {"command", "orvasse-pods", "", "50"},   {"ingresses-command", "orvasse-ingresses", "", "110"},
      {"longer", "orvasse-pods", "90s", "80"}, {"short", "orvasse-pods", "8s", "4"},
      {"odd", "orvasse-pods", "21.5s", "11"},
  };
  std::string objects = std::string(e2e::kTestTemplates) + ClusterHost("k8s-limits", healthy.kubeconfig(), "");
  for (const auto& c : cases) {
    objects += "object Service " + Quoted(c.service) +
               " {\n  import \"generic-service\"\n  host_name = \"k8s-limits\"\n" +
               "  check_command = " + Quoted(c.command) + "\n" +
               (c.checkTimeout.empty() ? "" : "  check_timeout = " + c.checkTimeout + "\n") + "}\n";
  }
  std::vector<e2e::IcingaService> services;
  {
    e2e::Icinga2Sandbox icinga(objects);
    services = icinga.WaitForCheckResults(kResultsLimit);
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.service);
    auto service = std::find_if(services.begin(), services.end(),
                                [&](const auto& s) { return s.name == "k8s-limits!" + c.service; });
    ASSERT_NE(service, services.end());
    auto option = std::find(service->command.begin(), service->command.end(), "--timeout");
    ASSERT_TRUE(option != service->command.end() && option + 1 != service->command.end());
    EXPECT_EQ(*(option + 1), c.orvasseTimeout);
    EXPECT_EQ(service->state, 0) << service->output;
  }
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
      "  vars.orvasse_include_ok = true\n  vars.orvasse_ingress_probe_timeout = 2\n", {{"--includeOk"}},
      {{"ingresses",
        {.state = 2,
         .outputHas = "> Ingress web/legacy/hostname=refused.test is Critical. Connection failed. Server is "
                      "unavailable or doesn't support SSL certificate: ",
         // The probe time limit is an option of the ingress check alone.
         .checkOptions = {{"--ingressProbeTimeout", "2"}}}}});
  // With the certificate days and response time of every probe as performance data.
  monitored.Cluster("k8s-web-healthy", healthy.kubeconfig(), "  vars.orvasse_perfdata = true\n", {{"--perfdata"}},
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
