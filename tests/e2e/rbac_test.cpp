// The shipped RBAC rules (deploy/) are exactly what the checks need. Every check, and every
// option that changes what is read, runs against the simulated cluster; each request of its log
// is then judged against the shipped role as the API server's RBAC authorizer judges it: every
// request must be allowed, and every group, resource and verb of every rule used.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "process.h"
#include "rbac_rules.h"
#include "scratch_files.h"
#include "simcluster.h"

namespace {

// Builds the path from the source directory, so the roles judged are the files under deploy/
// themselves and not copies kept for the tests.
std::string Manifest(const std::string& name) { return e2e::SourceDir() + "/deploy/" + name; }

// Pins down the path parsing that the other tests in this file build on: if AttributesOf misread a
// path, the role comparisons further down would judge the wrong request.
TEST(RbacRules, ReadRequestsAsTheApiServerDoes) {
  struct Case {
    // The first line is the input of a case; the members from resourceRequest on are the
    // attributes expected from it.
    std::string method, path, query;
    bool resourceRequest;
    std::string verb, group, ns, resource, subresource, name;
  };
  // A GET on a collection expects list, or watch with watch=true, and a GET on a named object
  // expects get. For example /api/v1/namespaces/shop/pods/web-0/log gives namespace shop, resource
  // pods, name web-0 and subresource log. A path to a namespace itself carries its name twice, as
  // ns and as name. Paths that end at the API root or at a version, such as /apis/velero.io/v1,
  // are no resource requests and leave everything but the verb empty.
  const Case cases[] = {
      {"GET", "/api/v1/namespaces", "", true, "list", "", "", "namespaces", "", ""},
      {"GET", "/api/v1/namespaces/shop", "", true, "get", "", "shop", "namespaces", "", "shop"},
      {"GET", "/api/v1/namespaces/shop/pods", "", true, "list", "", "shop", "pods", "", ""},
      {"GET", "/api/v1/namespaces/shop/pods", "watch=true", true, "watch", "", "shop", "pods", "", ""},
      {"GET", "/api/v1/namespaces/shop/pods/web-0/log", "", true, "get", "", "shop", "pods", "log", "web-0"},
      {"GET", "/api/v1/namespaces/shop/status", "", true, "get", "", "shop", "namespaces", "status", "shop"},
      {"GET", "/api/v1/persistentvolumes/pv-1", "", true, "get", "", "", "persistentvolumes", "", "pv-1"},
      {"GET", "/apis/apps/v1/namespaces/shop/deployments", "", true, "list", "apps", "shop", "deployments", "", ""},
      {"GET", "/apis/storage.k8s.io/v1/volumeattachments", "", true, "list", "storage.k8s.io", "", "volumeattachments",
       "", ""},
      {"POST", "/api/v1/namespaces/shop/pods", "", true, "create", "", "shop", "pods", "", ""},
      {"GET", "/version", "", false, "get", "", "", "", "", ""},
      {"GET", "/api", "", false, "get", "", "", "", "", ""},
      {"GET", "/api/v1", "", false, "get", "", "", "", "", ""},
      {"GET", "/apis/velero.io/v1", "", false, "get", "", "", "", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method + " " + c.path + "?" + c.query);
    auto r = e2e::AttributesOf(c.method, c.path, c.query);
    // Compares all seven fields in one go. Six of them are strings, so both lists must keep the
    // same order: two swapped members would still compile and compare the wrong values.
    EXPECT_EQ(std::tie(r.resourceRequest, r.verb, r.apiGroup, r.ns, r.resource, r.subresource, r.name),
              std::tie(c.resourceRequest, c.verb, c.group, c.ns, c.resource, c.subresource, c.name));
  }
}

// Tests the matching in layers: single rules first, then a role bound to a namespace, then the
// discovery paths that need no rule. The requests come from AttributesOf, so this test relies on
// the parsing checked above.
TEST(RbacRules, MatchRulesAsTheAuthorizerDoes) {
  auto pods = e2e::AttributesOf("GET", "/api/v1/namespaces/shop/pods", "");
  auto podLog = e2e::AttributesOf("GET", "/api/v1/namespaces/shop/pods/web-0/log", "");
  auto deployments = e2e::AttributesOf("GET", "/apis/apps/v1/namespaces/shop/deployments", "");
  auto pv = e2e::AttributesOf("GET", "/api/v1/persistentvolumes/pv-1", "");
  auto version = e2e::AttributesOf("GET", "/version", "");
  struct Case {
    const char* what;
    e2e::PolicyRule rule;
    // A reference to one of the requests built above, which live until the end of the test, as the
    // table does.
    const e2e::RequestAttributes& request;
    bool allowed;
  };
  // The five lists of a rule are API groups, resources, verbs, object names and URLs. Most refused
  // cases differ from an allowed one in a single list, so a failure points at the list that was
  // misjudged. A list request carries no object name, which is why a rule limited to web-0 cannot
  // match it.
  const Case cases[] = {
      {"core group, resource, verb", {{""}, {"pods"}, {"list"}, {}, {}}, pods, true},
      {"another verb", {{""}, {"pods"}, {"get"}, {}, {}}, pods, false},
      {"another group", {{"apps"}, {"pods"}, {"list"}, {}, {}}, pods, false},
      {"the group of the resource", {{"apps"}, {"deployments"}, {"list"}, {}, {}}, deployments, true},
      {"every group, resource, verb", {{"*"}, {"*"}, {"*"}, {}, {}}, deployments, true},
      {"a resource does not grant its subresources", {{""}, {"pods"}, {"get"}, {}, {}}, podLog, false},
      {"a subresource by its full name", {{""}, {"pods/log"}, {"get"}, {}, {}}, podLog, true},
      {"a subresource of every resource", {{""}, {"*/log"}, {"get"}, {}, {}}, podLog, true},
      {"the name listed", {{""}, {"persistentvolumes"}, {"get"}, {"pv-1"}, {}}, pv, true},
      {"another name", {{""}, {"persistentvolumes"}, {"get"}, {"pv-2"}, {}}, pv, false},
      {"names never allow a list", {{""}, {"pods"}, {"list"}, {"web-0"}, {}}, pods, false},
      {"resource rules are no URL rules", {{"*"}, {"*"}, {"*"}, {}, {}}, version, false},
      {"a URL", {{}, {}, {"get"}, {}, {"/version"}}, version, true},
      {"a URL prefix", {{}, {}, {"get"}, {}, {"/ver*"}}, version, true},
      {"URL rules are no resource rules", {{}, {}, {"*"}, {}, {"*"}}, pods, false},
  };
  for (const auto& c : cases) EXPECT_EQ(e2e::RuleAllows(c.rule, c.request), c.allowed) << c.what;

  // The rule matches all three pod lists by group, resource and verb; the namespace of the role
  // decides. A list in shop passes, while the one in batch and the one across the cluster, whose
  // namespace is empty, are refused.
  e2e::Role role{"Role", "r", "shop", {{{""}, {"pods"}, {"list"}, {}, {}}}};
  EXPECT_TRUE(e2e::RoleAllows(role, pods));
  EXPECT_FALSE(e2e::RoleAllows(role, e2e::AttributesOf("GET", "/api/v1/namespaces/batch/pods", "")));
  EXPECT_FALSE(e2e::RoleAllows(role, e2e::AttributesOf("GET", "/api/v1/pods", "")));
  // Discovery is judged without any role: the version and the resource list of an API group pass,
  // a list of objects does not.
  EXPECT_TRUE(e2e::DiscoveryAllows(version));
  EXPECT_TRUE(e2e::DiscoveryAllows(e2e::AttributesOf("GET", "/apis/velero.io/v1", "")));
  EXPECT_FALSE(e2e::DiscoveryAllows(pods));
}

// Keeps what was asked beside how it was answered, so that ExpectExactlyWhatIsUsed can hold the
// role's verdict against the server's.
struct Request {
  e2e::RequestAttributes attributes;
  bool refused = false;  // answered 403, as the API server answers what RBAC does not allow
};

// Runs each command line against the sample cluster, with faults (the scenario's "faults"
// member) in front, and returns the requests it made.
std::vector<Request> RequestsOf(const std::vector<std::vector<std::string>>& runs, const std::string& faults = "") {
  // Position 1 lies just inside the opening brace, so the scenario text must begin with "{" and a
  // nonempty faults text must end with a comma to keep the JSON valid. The default empty text
  // leaves the scenario unchanged.
  e2e::SimCluster sim(e2e::SimCluster::ScenarioFile("demo.json").insert(1, faults));
  std::vector<Request> requests;
  for (const auto& args : runs) {
    // Without this, requests of earlier runs would be collected again, and the check below for an
    // empty log could pass on them.
    sim.ClearRequests();
    std::vector<std::string> argv = {"--kubeconfig", sim.kubeconfig()};
    argv.insert(argv.end(), args.begin(), args.end());
    auto r = e2e::RunOrvasse(argv, e2e::AgentEnvironment());
    // A report, whatever its status; never an API error, and no namespace taken for missing.
    EXPECT_EQ(r.err, "") << args[1];
    // A refused flag value also exits with 2, so the code alone does not prove that a report was
    // made; the empty stderr checked above does that.
    EXPECT_TRUE(r.exitCode >= 0 && r.exitCode <= 3) << args[1];
    EXPECT_EQ(r.out.find("> Namespace "), std::string::npos) << r.out;
    auto log = sim.Requests();
    // A run that sent no request would say nothing about the role.
    EXPECT_FALSE(log.empty()) << args[1];
    for (const auto& request : log)
      requests.push_back({e2e::AttributesOf(request.method, request.path, request.query), request.status == 403});
  }
  return requests;
}

// Every request allowed by role (or by discovery) answered, every other one refused, and every
// group, resource and verb of every rule of role used by some request.
void ExpectExactlyWhatIsUsed(const e2e::Role& role, const std::vector<Request>& seen) {
  std::vector<e2e::RequestAttributes> requests;
  for (const auto& [request, refused] : seen) {
    // Discovery counts as allowed beside the role, so requests such as /apis/velero.io/v1 need no
    // rule in the manifest.
    bool allowed = e2e::RoleAllows(role, request) || e2e::DiscoveryAllows(request);
    // Fails in both directions: for an answered request that the role lacks, and for a request
    // answered 403 that the role would have allowed.
    EXPECT_EQ(allowed, !refused) << role.name << (allowed ? " allows " : " does not allow ") << request.verb << " "
                                 << request.path;
    requests.push_back(request);
  }
  // Walks the full product of each rule. One group with two resources and two verbs gives four
  // combinations, and each must occur in some request, so a rule that joins resources with
  // different verbs fails here and has to be split. A "*" is compared as plain text and so counts
  // as unused.
  for (const auto& rule : role.rules)
    for (const auto& group : rule.apiGroups)
      for (const auto& resource : rule.resources)
        for (const auto& verb : rule.verbs) {
          bool used = std::any_of(requests.begin(), requests.end(), [&](const e2e::RequestAttributes& r) {
            // Rules write a subresource as part of the resource, so pods with subresource log is
            // compared as "pods/log".
            std::string combined = r.subresource.empty() ? r.resource : r.resource + "/" + r.subresource;
            return r.resourceRequest && r.apiGroup == group && combined == resource && r.verb == verb;
          });
          EXPECT_TRUE(used) << role.name << " allows " << verb << " " << resource << " in group \"" << group
                            << "\", which no check uses";
        }
}

TEST(LeastPrivilege, ClusterRoleAllowsEveryCheckAndNoMore) {
  // Its path is passed to volumehealth as --varPath, so the directory has to outlive the runs.
  testing_files::ScratchDir kubelet("orvasse-kubelet");
  // Every check, and each option that changes which objects are read.
  const std::vector<std::vector<std::string>> runs = {
      {"check", "daemonsets"},
      {"check", "deployments"},
      {"check", "ingresses", "--ingressProbeTimeout", "2"},
      {"check", "jobs"},
      {"check", "nodes"},
      {"check", "pods"},
      {"check", "pvcs"},
      {"check", "pvs"},
      {"check", "replicasets"},
      {"check", "statefulsets"},
      {"check", "velerobackups"},
      {"check", "veleroschedules"},
      {"check", "volumehealth", "--nodeName", "fjord-worker-1", "--varPath", kubelet.path()},
      {"check", "pods", "--namespace", "shop,batch"},
      {"check", "deployments", "--excludeNamespace", "kube-*"},
      {"check", "jobs", "--selector", "app.kubernetes.io/name=ledger"},
      {"check", "nodes", "--selector", "node-role.kubernetes.io/control-plane"},
      {"check", "pvs", "--namespace", "shop", "--excludeNamespace", "sh*"},
  };
  ExpectExactlyWhatIsUsed(e2e::ReadRole(Manifest("orvasse-reader.yaml"), "ClusterRole", "orvasse-reader"),
                          RequestsOf(runs));

  // A check added later must join the runs above.
  auto help = e2e::RunOrvasse({"check", "--help"});
  // 20 is the length of the heading with its newline, so the text begins at the first command.
  std::istringstream lines(help.out.substr(help.out.find("Available Commands:\n") + 20));
  // The blank line after the commands ends the loop, before the flags or any other text of the
  // help.
  for (std::string line; std::getline(lines, line) && !line.empty();) {
    // Each command is indented by two spaces. In "  pods   ..." the next space is at 6, and 6 - 2
    // = 4 characters from position 2 give "pods".
    std::string check = line.substr(2, line.find(' ', 2) - 2);
    EXPECT_TRUE(std::any_of(runs.begin(), runs.end(), [&](const auto& run) { return run[1] == check; }))
        << "check " << check << " is not run";
  }
}

TEST(LeastPrivilege, NamespacedRoleAllowsTheChecksOfItsNamespaceAndNoMore) {
  std::vector<std::vector<std::string>> runs;
  // The checks of nodes and pvs are left out because they read cluster-scoped objects, which a
  // namespaced Role cannot grant; volumehealth has its own role, tested below.
  for (const char* check : {"daemonsets", "deployments", "ingresses", "jobs", "pods", "pvcs", "replicasets",
                            "statefulsets", "velerobackups", "veleroschedules"})
    runs.push_back({"check", check, "--namespace", "team-a"});
  runs.push_back({"check", "pods", "--namespace", "team-a", "--selector", "app=web"});
  // The Role does not let the namespace itself be read: refused, that read changes nothing.
  const auto requests = RequestsOf(runs, R"("faults": [{"path": "/api/v1/namespaces/team-a", "status": 403}],)");
  // Stricter than the role comparison: a cluster-wide list fails here, and so does a discovery
  // request, because its namespace is empty.
  for (const auto& [request, refused] : requests) EXPECT_EQ(request.ns, "team-a") << request.path;
  ExpectExactlyWhatIsUsed(e2e::ReadRole(Manifest("orvasse-namespaced-reader.yaml"), "Role", "orvasse-reader"),
                          requests);
}

// Runs the check across the cluster and again for one namespace, then pools the requests: a grant
// counts as used when either run needs it.
TEST(LeastPrivilege, VolumeHealthRoleAllowsItsCheckAndNoMore) {
  testing_files::ScratchDir kubelet("orvasse-kubelet");
  ExpectExactlyWhatIsUsed(
      e2e::ReadRole(Manifest("volumehealth-daemonset.yaml"), "ClusterRole", "orvasse-volumehealth"),
      RequestsOf(
          {{"check", "volumehealth", "--nodeName", "fjord-worker-1", "--varPath", kubelet.path()},
           {"check", "volumehealth", "--nodeName", "fjord-worker-1", "--varPath", kubelet.path(), "-n", "shop"}}));
}

}  // namespace
