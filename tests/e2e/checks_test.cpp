// Each check of the cluster's workloads and storage, run as a monitoring agent runs it,
// against the sample objects served by the simulated API server.
#include <gtest/gtest.h>

#include <set>

#include "process.h"
#include "shared_cluster_test.h"
#include "simcluster.h"

namespace {

// The class passes itself to the base template, so the base can reach kScenario, which has to be
// public for that.
class Checks : public e2e::SharedClusterTest<Checks> {
 public:
  static constexpr const char* kScenario = "workloads.json";
};

// One command line and what it must give. args[1] labels failures, so args needs at least two
// words, with the check's name second. out is compared whole, so spaces, order and line ends
// count.
struct Expected {
  std::vector<std::string> args;
  int exitCode;
  std::string out;
};

}  // namespace

// Runs the text form of the checks, in some cases with the subjects that are Ok as well. The exit
// code is 2 throughout, as each report holds at least one Critical subject.
TEST_F(Checks, TextReportsOfEveryCheck) {
  // Ok subjects come after the others, but Warning and Critical are not sorted between themselves:
  // for pvcs the Warning stands first, and the headline still takes the worst state. Deployments
  // run twice to show what --includeOk adds; daemonsets use -a and list an Ok subject too. A
  // deployment at 2/3 or 1/0 is a Warning and at 0/1 Critical, while a daemonset at 5/4 is
  // Critical. An empty pod reason leaves a space before the line end, except on the report's last
  // line, which ends in "reason:".
  const Expected cases[] = {
      {{"check", "pods"},
       2,
       "Pods is Critical\n"
       "> Pod shop/recommender-5d9c7b8f6-tj2lw is Critical. Status is Pending, reason: \n"
       "> Pod shop/cart-api-7f8b9c6d5-m4n8p is Critical. Status is CrashLoopBackOff, reason: \n"
       "> Pod shop/cart-api-7f8b9c6d5-b7r2k is Critical. Status is Failed, reason: Evicted\n"
       "> Pod shop/thumbnail-warmup is Critical. Status is Failed, reason: \n"
       "> Pod shop/no-phase is Critical. Status is , reason:"},
      {{"check", "deployments"},
       2,
       "Deployments is Critical\n"
       "> Deployment shop/checkout-api is Critical. Currently missing replicas: 0/1\n"
       "> Deployment shop/web is Warning. Currently missing replicas: 2/3\n"
       "> Deployment shop/scaled-down is Warning. Currently missing replicas: 1/0"},
      {{"check", "deployments", "--includeOk"},
       2,
       "Deployments is Critical\n"
       "> Deployment shop/checkout-api is Critical. Currently missing replicas: 0/1\n"
       "> Deployment shop/web is Warning. Currently missing replicas: 2/3\n"
       "> Deployment shop/scaled-down is Warning. Currently missing replicas: 1/0\n"
       "> Deployment default/storefront is Ok. Current replicas: 1/1\n"
       "> Deployment kube-system/coredns is Ok. Current replicas: 1/1\n"
       "> Deployment kube-system/local-path-provisioner is Ok. Current replicas: 1/1\n"
       "> Deployment kube-system/metrics-server is Ok. Current replicas: 1/1\n"
       "> Deployment kube-system/traefik is Ok. Current replicas: 1/1\n"
       "> Deployment shop/catalog-web is Ok. Current replicas: 1/1\n"
       "> Deployment shop/defaulted is Ok. Current replicas: 1/1"},
      {{"check", "daemonsets", "-a"},
       2,
       "DaemonSets is Critical\n"
       "> DaemonSet shop/node-exporter is Critical. Currently missing replicas: 5/4\n"
       "> DaemonSet shop/svclb-traefik-1f2e3d4c is Ok. Current replicas: 2/2"},
      {{"check", "statefulsets"},
       2,
       "StatefulSets is Critical\n"
       "> StatefulSet shop/search-index is Critical. Currently missing replicas: 0/5"},
      {{"check", "replicasets", "--includeOk"},
       2,
       "ReplicaSets is Critical\n"
       "> ReplicaSet shop/ledger-proxy-84d6b7c9f is Critical. Currently missing replicas: 0/1\n"
       "> ReplicaSet default/storefront-5b7d9c6f48 is Ok. Current replicas: 0/0\n"
       "> ReplicaSet default/storefront-6c9f8d7b5 is Ok. Current replicas: 1/1\n"
       "> ReplicaSet shop/ledger-7f5c8d9b6d is Ok. Current replicas: 1/1"},
      {{"check", "jobs"},
       2,
       "Jobs is Critical\n"
       "> Job seed-catalog is Critical. Job is not complete: BackoffLimitExceeded\n"
       "> Job archive-orders is Critical. Job is not complete: unknown condition: Suspended, status: True, reason: "
       "JobSuspended\n"
       "> Job two-bad is Critical. Job is not complete: DeadlineExceeded\n\nX\n"
       "> Job export-invoices is Critical. Job is not complete: unknown condition: FailureTarget, status: True, "
       "reason: BackoffLimitExceeded\nBackoffLimitExceeded"},
      {{"check", "nodes", "--includeOk"},
       2,
       "Nodes is Critical\n"
       "> Node fjord-worker-2 is Critical. Node is not ready: \nReady=KubeletNotReady\n"
       "> Node fjord-worker-3 is Critical. Node is not ready: MemoryPressure=NodeStatusUnknown\n"
       "DiskPressure=NodeStatusUnknown\nPIDPressure=NodeStatusUnknown\n\nReady=NodeStatusUnknown\n"
       "> Node fjord-worker-4 is Critical. Node is not ready: DiskPressure=KubeletHasDiskPressure\n"
       "> Node i-05e9b2d7c1f8a3e46 is Critical. Node is not ready: NetworkingReady=IPAMDNotReady\n"
       "> Node fjord-cp-1 is Ok. Node is ready\n"
       "> Node fjord-worker-1 is Ok. Node is ready\n"
       "> Node i-0a7c4e1f92b3d5608 is Ok. Node is ready"},
      {{"check", "pvcs"},
       2,
       "Pvcs is Critical\n"
       "> PVC shop/media-uploads is Warning. Claim is Pending\n"
       "> PVC shop/search-snapshots is Critical. Claim is Lost"},
      {{"check", "pvs", "--includeOk"},
       2,
       "PVs is Critical\n"
       "> PV pvc-edcbb6dc-c33a-4886-91c9-3b8ee1fdde32 is Warning. Volume is Released. Claimed by "
       "default/grafana-storage. \n"
       "> PV pvc-c81052c9-2dae-431f-be6f-51dc7af95135 is Critical. Volume is Failed. Claimed by shop/upload-scratch. "
       "error getting deleter volume plugin for volume \"pvc-c81052c9-2dae-431f-be6f-51dc7af95135\": no deletable "
       "volume plugin matched\n"
       "> PV pvc-34b80e20-bd11-42b1-9da8-b90c08fec26a is Ok. Volume is Bound. Claimed by default/data-postgres-0. \n"
       "> PV pv-free is Ok. Volume is Available. Claimed by none."},
  };
  for (const auto& c : cases) {
    auto r = Run(c.args);
    EXPECT_EQ(r.out, c.out) << c.args[1];
    EXPECT_EQ(r.exitCode, c.exitCode) << c.args[1] << ": " << r.err;
    // Exit code 2 reports a state here, not a failed run, so standard error must stay empty.
    EXPECT_EQ(r.err, "") << c.args[1];
  }
}

// The same check in text form exits with 2 in the table above; with -j the state is carried by
// IC2Status, which is 2 for the report, the check and the subject alike.
TEST_F(Checks, JsonReportExitsZeroEvenWhenCritical) {
  auto r = Run({"check", "statefulsets", "-j"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // The whole text is compared, so key order, the two-space indent, the empty Summary fields and
  // the final newline are fixed; the text reports end without one.
  EXPECT_EQ(r.out,
            "{\n"
            "  \"IC2Status\": 2,\n"
            "  \"Summary\": \"\",\n"
            "  \"Checks\": [\n"
            "    {\n"
            "      \"Type\": \"StatefulSets\",\n"
            "      \"IC2Status\": 2,\n"
            "      \"Summary\": \"\",\n"
            "      \"Subjects\": [\n"
            "        {\n"
            "          \"Name\": \"search-index\",\n"
            "          \"Type\": \"StatefulSet\",\n"
            "          \"Namespace\": \"shop\",\n"
            "          \"Summary\": \"Currently missing replicas: 0/5\",\n"
            "          \"Description\": \"\",\n"
            "          \"IC2Status\": 2\n"
            "        }\n"
            "      ]\n"
            "    }\n"
            "  ]\n"
            "}\n");
}

// Progress goes to standard output ahead of the report, even with -j, so with -v the output as a
// whole is not JSON. The flag is tried both before the command and after the check's name.
TEST_F(Checks, VerboseProgressLinesPrecedeTheReport) {
  auto r = Run({"-v", "check", "pvcs", "-j"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(r.out.starts_with("Preparing check data ...\nconverting check data for stdout ...\n{\n")) << r.out;
  auto t = Run({"check", "nodes", "-v"});
  EXPECT_TRUE(t.out.starts_with("Preparing check data ...\nconverting check data for stdout ...\nNodes is Critical"));
}

// Pins how the check asks the server: first for the namespaces, then for one list of jobs in each
// of them. The two spare words are accepted, and the exit code stays the 2 of the plain jobs
// check.
TEST_F(Checks, OneListPerNamespaceAfterTheNamespaceList) {
  // Requests of earlier runs would otherwise be counted with this one's.
  sim_->ClearRequests();
  auto r = Run({"check", "jobs", "extra", "words"});
  EXPECT_EQ(r.exitCode, 2) << r.err;
  auto paths = sim_->RequestPaths();
  // Stops the test on an empty log, since front() and begin() + 1 need an element.
  ASSERT_FALSE(paths.empty());
  EXPECT_EQ(paths.front(), "/api/v1/namespaces");
  // The order of the lists is left open, but a multiset keeps duplicates, so a namespace asked
  // twice, or any further request, fails the test.
  std::multiset<std::string> lists(paths.begin() + 1, paths.end());
  // In the last path the first "batch" is the API group, the second a namespace.
  EXPECT_EQ(lists, (std::multiset<std::string>{
                       "/apis/batch/v1/namespaces/default/jobs", "/apis/batch/v1/namespaces/kube-system/jobs",
                       "/apis/batch/v1/namespaces/shop/jobs", "/apis/batch/v1/namespaces/batch/jobs"}));
}
