// Each check of the cluster's workloads and storage, run as a monitoring agent runs it,
// against recorded objects served by the simulated API server.
#include <gtest/gtest.h>

#include <set>

#include "process.h"
#include "simcluster.h"

namespace {

class Checks : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { sim_ = new e2e::SimCluster(e2e::SimCluster::ScenarioFile("workloads.json")); }
  static void TearDownTestSuite() {
    delete sim_;
    sim_ = nullptr;
  }
  static e2e::ProcessResult Run(std::vector<std::string> args) {
    args.insert(args.begin(), {"--kubeconfig", sim_->kubeconfig()});
    return e2e::RunOrvasse(args);
  }
  static e2e::SimCluster* sim_;
};
e2e::SimCluster* Checks::sim_ = nullptr;

struct Expected {
  std::vector<std::string> args;
  int exitCode;
  std::string out;
};

}  // namespace

TEST_F(Checks, TextReportsOfEveryCheck) {
  const Expected cases[] = {
      {{"check", "pods"},
       2,
       "Pods is Critical\n"
       "> Pod shop/pending-pod-resources-5fddcf7688-djjfc is Critical. Status is Pending, reason: \n"
       "> Pod shop/random-pod-75b66db9b9-nqhp8 is Critical. Status is CrashLoopBackOff, reason: \n"
       "> Pod shop/cart-evicted is Critical. Status is Failed, reason: Evicted\n"
       "> Pod shop/my-pod is Critical. Status is Failed, reason: \n"
       "> Pod shop/no-phase is Critical. Status is , reason:"},
      {{"check", "deployments"},
       2,
       "Deployments is Critical\n"
       "> Deployment shop/deployment-without-resource-limits is Critical. Currently missing replicas: 0/1\n"
       "> Deployment shop/web is Warning. Currently missing replicas: 2/3\n"
       "> Deployment shop/scaled-down is Warning. Currently missing replicas: 1/0"},
      {{"check", "deployments", "--includeOk"},
       2,
       "Deployments is Critical\n"
       "> Deployment shop/deployment-without-resource-limits is Critical. Currently missing replicas: 0/1\n"
       "> Deployment shop/web is Warning. Currently missing replicas: 2/3\n"
       "> Deployment shop/scaled-down is Warning. Currently missing replicas: 1/0\n"
       "> Deployment default/nginx-deployment is Ok. Current replicas: 1/1\n"
       "> Deployment kube-system/traefik is Ok. Current replicas: 1/1\n"
       "> Deployment kube-system/coredns is Ok. Current replicas: 1/1\n"
       "> Deployment kube-system/local-path-provisioner is Ok. Current replicas: 1/1\n"
       "> Deployment kube-system/metrics-server is Ok. Current replicas: 1/1\n"
       "> Deployment shop/guestbook-ui is Ok. Current replicas: 1/1\n"
       "> Deployment shop/defaulted is Ok. Current replicas: 1/1"},
      {{"check", "daemonsets", "-a"},
       2,
       "DaemonSets is Critical\n"
       "> DaemonSet shop/gateway is Critical. Currently missing replicas: 20/19\n"
       "> DaemonSet shop/fluentd-gcp-v3.2.0 is Ok. Current replicas: 2/2"},
      {{"check", "statefulsets"},
       2,
       "StatefulSets is Critical\n"
       "> StatefulSet shop/statefulset-without-resource-limits is Critical. Currently missing replicas: 0/14"},
      {{"check", "replicasets", "--includeOk"},
       2,
       "ReplicaSets is Critical\n"
       "> ReplicaSet shop/kurl-proxy-kotsadm-cf695877c is Critical. Currently missing replicas: 0/1\n"
       "> ReplicaSet default/nginx-deployment-d74bb6667 is Ok. Current replicas: 0/0\n"
       "> ReplicaSet default/nginx-deployment-7986654d4 is Ok. Current replicas: 1/1\n"
       "> ReplicaSet shop/kotsadm-f98ff7d75 is Ok. Current replicas: 1/1"},
      {{"check", "jobs"},
       2,
       "Jobs is Critical\n"
       "> Job post-install-job is Critical. Job is not complete: BackoffLimitExceeded\n"
       "> Job suspended is Critical. Job is not complete: unknown condition: Suspended, status: True, reason: "
       "JobSuspended\n"
       "> Job two-bad is Critical. Job is not complete: DeadlineExceeded\n\nX"},
      {{"check", "nodes", "--includeOk"},
       2,
       "Nodes is Critical\n"
       "> Node node1 is Critical. Node is not ready: \nReady=KubeletNotReady\n"
       "> Node test is Critical. Node is not ready: MemoryPressure=NodeStatusUnknown\nDiskPressure=NodeStatusUnknown\n"
       "PIDPressure=NodeStatusUnknown\n\nReady=NodeStatusUnknown\n"
       "> Node disk-full is Critical. Node is not ready: DiskPressure=KubeletHasDiskPressure\n"
       "> Node k3d-mycluster-server-0 is Ok. Node is ready"},
      {{"check", "pvcs"},
       2,
       "Pvcs is Critical\n"
       "> PVC shop/testpvc-2 is Warning. Claim is Pending\n"
       "> PVC shop/lost-data is Critical. Claim is Lost"},
      {{"check", "pvs", "--includeOk"},
       2,
       "PVs is Critical\n"
       "> PV pvc-54fad2fe-4d7b-11e9-9172-0800271788ca is Warning. Volume is Released. Claimed by "
       "default/prom-prometheus-alertmanager. \n"
       "> PV pv-failed is Critical. Volume is Failed. Claimed by none. Delete failed: disk in use\n"
       "> PV pvc-d7d9ac1c-e68e-4805-abcc-71037f792a94 is Ok. Volume is Bound. Claimed by "
       "default/redis-data-my-release-redis-replicas-0. \n"
       "> PV pv-free is Ok. Volume is Available. Claimed by none."},
  };
  for (const auto& c : cases) {
    auto r = Run(c.args);
    EXPECT_EQ(r.out, c.out) << c.args[1];
    EXPECT_EQ(r.exitCode, c.exitCode) << c.args[1] << ": " << r.err;
    EXPECT_EQ(r.err, "") << c.args[1];
  }
}

TEST_F(Checks, JsonReportExitsZeroEvenWhenCritical) {
  auto r = Run({"check", "statefulsets", "-j"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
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
            "          \"Name\": \"statefulset-without-resource-limits\",\n"
            "          \"Type\": \"StatefulSet\",\n"
            "          \"Namespace\": \"shop\",\n"
            "          \"Summary\": \"Currently missing replicas: 0/14\",\n"
            "          \"Description\": \"\",\n"
            "          \"IC2Status\": 2\n"
            "        }\n"
            "      ]\n"
            "    }\n"
            "  ]\n"
            "}\n");
}

TEST_F(Checks, VerboseProgressLinesPrecedeTheReport) {
  auto r = Run({"-v", "check", "pvcs", "-j"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(r.out.starts_with("Preparing check data ...\nconverting check data for stdout ...\n{\n")) << r.out;
  auto t = Run({"check", "nodes", "-v"});
  EXPECT_TRUE(t.out.starts_with("Preparing check data ...\nconverting check data for stdout ...\nNodes is Critical"));
}

TEST_F(Checks, OneListPerNamespaceAfterTheNamespaceList) {
  sim_->ClearRequests();
  auto r = Run({"check", "jobs", "extra", "words"});
  EXPECT_EQ(r.exitCode, 2) << r.err;
  auto paths = sim_->RequestPaths();
  ASSERT_FALSE(paths.empty());
  EXPECT_EQ(paths.front(), "/api/v1/namespaces");
  std::multiset<std::string> lists(paths.begin() + 1, paths.end());
  EXPECT_EQ(lists, (std::multiset<std::string>{
                       "/apis/batch/v1/namespaces/default/jobs", "/apis/batch/v1/namespaces/kube-system/jobs",
                       "/apis/batch/v1/namespaces/shop/jobs", "/apis/batch/v1/namespaces/batch/jobs"}));
}
