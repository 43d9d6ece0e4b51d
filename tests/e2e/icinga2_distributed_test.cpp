// orvasse under a distributed Icinga 2 as docs/icinga2.md sets one up: a master holding the CA,
// a satellite zone that checks the clusters near it, and a Kubernetes node's agent, started by
// the image's entrypoint (image/orvasse-agent), that runs volumehealth for its satellite. The
// master's zones, the node's zone and the Service rules are the blocks the guide prints;
// orvasse.conf reaches the satellite unchanged through a global zone, while the agent keeps
// its own copy, as the image does. Every result must reach the master's API from the node that
// ran it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "documented_config.h"
#include "icinga2_daemon.h"
#include "process.h"
#include "quoted.h"
#include "scratch_files.h"
#include "simcluster.h"

using testing::HasSubstr;

namespace {

// The names of docs/icinga2.md's blocks.
constexpr const char* kMaster = "master.example.com";
constexpr const char* kSatellite = "satellite-a.example.com";
constexpr const char* kSatelliteZone = "site-a";
constexpr const char* kNode = "worker-1";
constexpr auto kSetUpLimit = std::chrono::seconds(90);
constexpr auto kResultsAcrossZonesLimit = std::chrono::seconds(120);

using Clock = std::chrono::steady_clock;
using testing_files::Quoted;

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// A number of the satellite's status (/v1/status/CIB), such as active_service_checks_1min.
double CibFigure(const std::string& cib, const std::string& name) {
  std::smatch match;
  if (!std::regex_search(cib, match, std::regex("\"" + name + "\":([0-9.eE+-]+)"))) return -1;
  return std::stod(match[1]);
}

// What must reach the master for one Service.
struct Expected {
  std::string checkSource;
  int state;
  std::string outputHas;
  std::vector<std::string> command;
};

class DistributedIcinga {
 public:
  DistributedIcinga() {
    MakeCertificates();
    WriteMasterConfig();
  }

  // A Host in the satellite's zone for a cluster, as the guide's single-node Hosts.
  void Cluster(const std::string& host, const std::string& kubeconfig, int state, const std::string& outputHas) {
    clusters_ += "object Host " + Quoted(host) + " {\n  import \"generic-host\"\n  vars.kubernetes_cluster = true\n" +
                 "  vars.orvasse_binary = " + Quoted(e2e::OrvasseBinary()) +
                 "\n  vars.orvasse_kubeconfig = " + Quoted(kubeconfig) + "\n}\n";
    for (const auto& check : e2e::kClusterChecks)
      expected_[host + "!k8s-" + check] = {kSatellite,
                                           state,
                                           outputHas,
                                           {e2e::OrvasseBinary(), "--kubeconfig", kubeconfig, "check", check,
                                            "--timeout", check == "ingresses" ? "170" : "50"}};
  }

  // The node's Host beside its documented Endpoint and Zone; its agent reads the cluster with a
  // kubeconfig here, where a DaemonSet's pod would use its service account.
  void Node(const std::string& kubeconfig, const std::string& kubelet) {
    nodes_ += "object Host " + Quoted(kNode) + " {\n  import \"generic-host\"\n  vars.agent_endpoint = name\n" +
              "  vars.kubernetes_node = name\n  vars.orvasse_binary = " + Quoted(e2e::OrvasseBinary()) +
              "\n  vars.orvasse_kubeconfig = " + Quoted(kubeconfig) + "\n  vars.orvasse_var_path = " + Quoted(kubelet) +
              "\n}\n";
    expected_[std::string(kNode) + "!k8s-volumehealth"] = {
        kNode,
        0,
        "VolumeHealth is Ok",
        {e2e::OrvasseBinary(), "--kubeconfig", kubeconfig, "check", "volumehealth", "--nodeName", kNode, "--timeout",
         "50", "--varPath", kubelet}};
  }

  // Starts master, satellite and agent in that order, each once its parent is ready, and waits
  // until every Service's result has reached the master from the node expected to run it.
  void Run() {
    WriteZones();
    const auto start = Clock::now();
    master_.Start();
    timings_["master listening"] = SecondsSince(start);
    const auto satelliteStart = Clock::now();
    WriteSatelliteConfig();
    satellite_.Start();
    WaitForSatelliteConfig();
    timings_["satellite synced its zones"] = SecondsSince(satelliteStart);
    satelliteSynced_ = Clock::now();
    const auto agentStart = Clock::now();
    StartAgent();
    timings_["agent enrolled and listening"] = SecondsSince(agentStart);
    services_ = master_.WaitForServices(kResultsAcrossZonesLimit,
                                        [this](const auto& services) { return NotYetAsExpected(services); });
    timings_["every result on the master, from the start"] = SecondsSince(start);
  }

  // Each Service's result as expected: the node that ran it, the command line built on the
  // satellite, the state and the output.
  void Verify() const {
    std::vector<std::string> names, wanted;
    for (const auto& service : services_) names.push_back(service.name);
    for (const auto& [name, expected] : expected_) wanted.push_back(name);
    ASSERT_EQ(names, wanted);
    for (const auto& service : services_) {
      SCOPED_TRACE(service.name);
      const Expected& expected = expected_.at(service.name);
      EXPECT_EQ(service.checkSource, expected.checkSource);
      EXPECT_EQ(service.command, expected.command);
      EXPECT_EQ(service.state, expected.state);
      EXPECT_EQ(service.exitStatus, expected.state);
      EXPECT_THAT(service.output, HasSubstr(expected.outputHas));
    }
  }

  // The set-up's timings and the satellite's load, for the guide.
  void Report() const {
    for (const auto& [what, seconds] : timings_) std::printf("%-45s %6.1f s\n", what.c_str(), seconds);
    // The satellite counts the checks of the last minute; it has run for less.
    const std::string cib = satellite_.Get("/v1/status/CIB");
    const double checks = CibFigure(cib, "active_service_checks_1min");
    const double minutes = std::min(SecondsSince(satelliteSynced_), 60.0) / 60;
    std::printf("satellite: %.0f service checks in %.0f s (%.0f a minute), average execution %.3f s, latency %.3f s\n",
                checks, minutes * 60, checks / minutes, CibFigure(cib, "avg_execution_time"),
                CibFigure(cib, "avg_latency"));
  }

  // Restarts the agent as a new pod on the same node would start, and returns what it logged.
  std::string RestartAgent() {
    agent_.Stop();
    agent_.StartProgram(agentEnvironment_, {e2e::SourceDir() + "/image/orvasse-agent"});
    return agent_.Log();
  }

  std::string Logs() const {
    // The agent's first: a report of a failed run may keep only the beginning and the end.
    return "== agent\n" + agent_.Log() + "== master\n" + master_.Log() + "== satellite\n" + satellite_.Log();
  }

 private:
  void MakeCertificates() {
    master_.Icinga2({"pki", "new-ca"});
    const std::string ca = master_.dir() + "/lib/ca/ca.crt";
    for (auto [daemon, name] : {std::pair{&master_, kMaster}, std::pair{&satellite_, kSatellite}}) {
      const std::string base = daemon->CertsDir() + "/" + name;
      master_.Icinga2({"pki", "new-cert", "--cn", name, "--key", base + ".key", "--csr", base + ".csr"});
      master_.Icinga2({"pki", "sign-csr", "--csr", base + ".csr", "--cert", base + ".crt"});
      std::filesystem::copy_file(ca, daemon->CertsDir() + "/ca.crt");
    }
  }

  void WriteMasterConfig() {
    testing_files::WriteFile(master_.ConfigFile(),
                             "const NodeName = " + Quoted(kMaster) +
                                 "\nconst ZoneName = \"master\"\nconst TicketSalt = " + Quoted(salt_) + "\n" +
                                 master_.ApiUserConfig() + "include <itl>\n" + e2e::DocumentedBlock("master zones") +
                                 "object ApiListener \"api\" {\n  bind_host = \"127.0.0.1\"\n  bind_port = 0\n  "
                                 "ticket_salt = TicketSalt\n}\n"
                                 "object CheckerComponent \"checker\" { }\n");
  }

  // The satellite keeps its port when it restarts for the zones it receives, so that the agent
  // finds it again.
  void WriteSatelliteConfig() {
    satellitePort_ = std::stoi(e2e::ClosedPort());
    testing_files::WriteFile(
        satellite_.ConfigFile(),
        "const NodeName = " + Quoted(kSatellite) + "\nconst ZoneName = " + Quoted(kSatelliteZone) + "\n" +
            satellite_.ApiUserConfig() + "include <itl>\nobject Endpoint " + Quoted(kMaster) +
            " {\n  host = \"127.0.0.1\"\n  port = \"" + std::to_string(master_.port()) + "\"\n}\n" +
            "object Zone \"master\" { endpoints = [ " + Quoted(kMaster) + " ] }\n" +
            "object Endpoint NodeName { }\nobject Zone ZoneName {\n  endpoints = [ NodeName ]\n  parent = "
            "\"master\"\n}\n" +
            "object Zone \"global-templates\" { global = true }\n" +
            "object ApiListener \"api\" {\n  bind_host = \"127.0.0.1\"\n  bind_port = " +
            std::to_string(satellitePort_) + "\n  accept_config = true\n  accept_commands = true\n}\n" +
            "object CheckerComponent \"checker\" { }\n");
  }

  // The master's zones.d: the global zone with orvasse.conf, the templates and the rules, and
  // the satellite's zone with the clusters' Hosts and the node.
  void WriteZones() {
    const std::string global = master_.ZonesDir() + "/global-templates/";
    std::filesystem::create_directories(global);
    std::filesystem::copy_file(e2e::SourceDir() + "/icinga2/orvasse.conf", global + "orvasse.conf");
    testing_files::WriteFile(global + "templates.conf", e2e::kTestTemplates);
    testing_files::WriteFile(global + "services.conf", e2e::DocumentedBlock("service rules"));
    const std::string site = master_.ZonesDir() + "/" + kSatelliteZone + "/";
    testing_files::WriteFile(site + "clusters.conf", clusters_);
    testing_files::WriteFile(site + "worker-1.conf", e2e::DocumentedBlock("node zone") + nodes_);
  }

  // The satellite restarts once it has taken the zones of the master; then it knows the node.
  void WaitForSatelliteConfig() const {
    const auto deadline = Clock::now() + kSetUpLimit;
    while (true) {
      try {
        satellite_.Get(std::string("/v1/objects/endpoints/") + kNode);
        return;
      } catch (const std::exception& e) {
        if (Clock::now() > deadline)
          throw std::runtime_error("the satellite did not take the master's zones: " + std::string(e.what()));
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
  }

  // The agent as the DaemonSet runs it: the Secret as files, the node's name, a ticket.
  void StartAgent() {
    const std::string secret = agent_.dir() + "/secret";
    const std::string ticket = master_.Icinga2({"pki", "ticket", "--cn", kNode, "--salt", salt_});
    testing_files::WriteFile(secret + "/parent-host", "127.0.0.1\n");
    testing_files::WriteFile(secret + "/parent-port", std::to_string(satellitePort_) + "\n");
    testing_files::WriteFile(secret + "/parent-endpoint", std::string(kSatellite) + "\n");
    testing_files::WriteFile(secret + "/parent-zone", std::string(kSatelliteZone) + "\n");
    testing_files::WriteFile(secret + "/ticket." + kNode, ticket);
    std::filesystem::copy_file(master_.CertsDir() + "/ca.crt", secret + "/ca.crt");
    agentEnvironment_ = {"NODE_NAME=" + std::string(kNode),
                         "ORVASSE_AGENT_SECRET=" + secret,
                         "ORVASSE_AGENT_STATE=" + agent_.dir() + "/lib",
                         "ORVASSE_AGENT_RUN=" + agent_.dir() + "/run",
                         "ORVASSE_AGENT_BIND=127.0.0.1",
                         "ORVASSE_AGENT_PORT=0",
                         "ORVASSE_AGENT_COMMANDS=" + e2e::SourceDir() + "/icinga2/orvasse.conf"};
    agent_.StartProgram(agentEnvironment_, {e2e::SourceDir() + "/image/orvasse-agent"});
  }

  size_t NotYetAsExpected(const std::vector<e2e::IcingaService>& services) const {
    size_t waiting = 0;
    for (const auto& service : services) {
      auto it = expected_.find(service.name);
      if (it == expected_.end()) continue;
      const Expected& expected = it->second;
      if (!service.checked || service.checkSource != expected.checkSource || service.exitStatus != expected.state)
        ++waiting;
    }
    return waiting + (services.size() < expected_.size() ? expected_.size() - services.size() : 0);
  }

  testing_files::ScratchDir scratch_{"orvasse-icinga2-zones"};
  e2e::Icinga2Daemon master_{scratch_.path() + "/master", kMaster};
  e2e::Icinga2Daemon satellite_{scratch_.path() + "/satellite", kSatellite};
  e2e::Icinga2Daemon agent_{scratch_.path() + "/agent", kNode};
  std::string salt_ = "orvasse-test-salt";
  int satellitePort_ = 0;
  Clock::time_point satelliteSynced_;
  std::vector<std::string> agentEnvironment_;
  std::string clusters_, nodes_;
  std::map<std::string, Expected> expected_;
  std::vector<e2e::IcingaService> services_;
  std::map<std::string, double> timings_;
};

TEST(Icinga2Distributed, SatelliteRunsTheClusterChecksAndTheAgentVolumeHealth) {
  if (!e2e::Icinga2Installed())
    GTEST_SKIP() << "icinga2 is not installed (scripts/install-deps --all installs icinga2-bin)";
  e2e::SimCluster healthy(e2e::SimCluster::ScenarioFile("icinga2-healthy.json"));
  const std::string unreachable = healthy.EditedKubeconfig("token", healthy.url(), "https://127.0.0.1:1");
  const std::string kubelet = healthy.stateDir() + "/kubelet";
  std::filesystem::create_directories(kubelet);

  DistributedIcinga icinga;
  icinga.Cluster("k8s-healthy", healthy.kubeconfig(), 0, " is Ok");
  icinga.Cluster("k8s-unreachable", unreachable, 2, "dial tcp 127.0.0.1:1: connect: connection refused");
  icinga.Node(healthy.kubeconfig(), kubelet);
  try {
    icinga.Run();
  } catch (const std::exception& e) {
    FAIL() << e.what() << "\n" << icinga.Logs();
  }
  icinga.Verify();
  if (testing::Test::HasFailure()) std::printf("%s", icinga.Logs().c_str());
  icinga.Report();

  // Its certificate stays in its state folder: a restarted agent does not enrol again.
  const std::string restarted = icinga.RestartAgent();
  EXPECT_THAT(restarted, testing::Not(HasSubstr("enrolling"))) << restarted;
}

// A parent that takes the connection and never answers (one reloading its configuration can)
// costs the agent one bounded step per try, and after the last try it says what happened.
TEST(Icinga2Distributed, AgentGivesUpOnAParentThatNeverAnswersAndSaysWhy) {
  if (!e2e::Icinga2Installed())
    GTEST_SKIP() << "icinga2 is not installed (scripts/install-deps --all installs icinga2-bin)";
  testing_files::ScratchDir scratch("orvasse-agent-silent-parent");
  std::string port;
  const int silent = e2e::LoopbackSocket(true, port);
  const std::string secret = scratch.path() + "/secret";
  testing_files::WriteFile(secret + "/parent-host", "127.0.0.1\n");
  testing_files::WriteFile(secret + "/parent-port", port + "\n");
  testing_files::WriteFile(secret + "/parent-zone", "site-a\n");
  testing_files::WriteFile(secret + "/ca.crt", "any: the agent never gets as far as checking it\n");
  e2e::ProcessOptions options = e2e::AgentEnvironment();
  options.extraEnv = {{"NODE_NAME", kNode},
                      {"ORVASSE_AGENT_SECRET", secret},
                      {"ORVASSE_AGENT_STATE", scratch.path() + "/lib"},
                      {"ORVASSE_AGENT_RUN", scratch.path() + "/run"},
                      {"ORVASSE_AGENT_COMMANDS", e2e::SourceDir() + "/icinga2/orvasse.conf"},
                      {"ORVASSE_AGENT_STEP_SECONDS", "1"},
                      {"ORVASSE_AGENT_TRIES", "2"}};
  const e2e::ProcessResult r = e2e::RunProcess({e2e::SourceDir() + "/image/orvasse-agent"}, options);
  close(silent);

  EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
  const std::string reason = "cannot reach the parent at 127.0.0.1:" + port + " (no answer within 1 s)";
  EXPECT_THAT(r.err, HasSubstr("orvasse-agent: " + reason + "; trying again in 5 s\n"));
  EXPECT_THAT(r.err, HasSubstr("orvasse-agent: " + reason + "; gave up after 2 tries\n"));
}

}  // namespace
