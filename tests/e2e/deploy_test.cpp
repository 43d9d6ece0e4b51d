// The Kubernetes manifests of deploy/: well-formed objects that refer to each other correctly,
// a DaemonSet with the mounts and rights the volume health check needs and no more, and the
// script that writes a kubeconfig for the service account, run with kubectl against the
// simulated cluster.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "process.h"
#include "scratch_files.h"
#include "simcluster.h"

namespace {

std::string DeployDir() { return e2e::SourceDir() + "/deploy"; }

// The kinds the manifests may hold, with their apiVersion and whether they live in a namespace.
struct KindInfo {
  std::string apiVersion;
  // A kind marked true must carry metadata.namespace; one marked false must not.
  bool namespaced;
};
// A kind without a row here fails the well-formedness test, so a manifest that brings in a new
// kind needs its row first.
const std::map<std::string, KindInfo> kKinds = {
    {"Namespace", {"v1", false}},
    {"ServiceAccount", {"v1", true}},
    {"Secret", {"v1", true}},
    {"ClusterRole", {"rbac.authorization.k8s.io/v1", false}},
    {"ClusterRoleBinding", {"rbac.authorization.k8s.io/v1", false}},
    {"Role", {"rbac.authorization.k8s.io/v1", true}},
    {"RoleBinding", {"rbac.authorization.k8s.io/v1", true}},
    {"DaemonSet", {"apps/v1", true}},
};

// Takes a file name inside deploy/ and throws if it can't be opened. Empty documents, such as a
// stray "---" leaves, are dropped so that callers can read "kind" from what they get.
std::vector<YAML::Node> Documents(const std::string& file) {
  std::vector<YAML::Node> documents;
  for (const auto& document : YAML::LoadAllFromFile(DeployDir() + "/" + file))
    if (document && !document.IsNull()) documents.push_back(document);
  return documents;
}

// "Kind namespace/name" of an object.
std::string Key(const std::string& kind, const std::string& ns, const std::string& name) {
  return kind + " " + ns + "/" + name;
}
// Cluster-scoped objects get an empty namespace: a ClusterRole named x becomes "ClusterRole /x", a
// Role x in monitoring "Role monitoring/x". Kind and name have no fallback, so an object without
// them throws.
std::string KeyOf(const YAML::Node& object) {
  return Key(object["kind"].as<std::string>(), object["metadata"]["namespace"].as<std::string>(""),
             object["metadata"]["name"].as<std::string>());
}

// A missing list gives an empty vector, which then fails the comparison in the test.
std::vector<std::string> Strings(const YAML::Node& list) {
  std::vector<std::string> out;
  for (const auto& item : list) out.push_back(item.as<std::string>());
  return out;
}

// Each file is read in two passes: the first collects the keys of its objects, the second looks
// references up among them, so an object may refer to one further down.
TEST(DeployManifests, ObjectsAreWellFormedAndReferToEachOther) {
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(DeployDir())) {
    if (entry.path().extension() != ".yaml") continue;
    ++files;
    std::string file = entry.path().filename().string();
    SCOPED_TRACE(file);
    // Starts afresh for each file: the same object in two files is no duplicate, and a reference
    // can't be met by another file.
    std::set<std::string> objects;
    std::vector<YAML::Node> documents = Documents(file);
    ASSERT_FALSE(documents.empty());
    for (const auto& object : documents) {
      std::string kind = object["kind"].as<std::string>("");
      // Has to stop the test, since at(kind) below would throw for an unknown kind.
      ASSERT_TRUE(kKinds.contains(kind)) << "kind " << kind;
      EXPECT_EQ(object["apiVersion"].as<std::string>(""), kKinds.at(kind).apiVersion) << kind;
      EXPECT_FALSE(object["metadata"]["name"].as<std::string>("").empty()) << kind;
      EXPECT_EQ(object["metadata"]["namespace"].IsDefined(), kKinds.at(kind).namespaced) << kind;
      EXPECT_TRUE(objects.insert(KeyOf(object)).second) << KeyOf(object) << " twice";
    }
    // References stay inside the file, so that applying it alone works.
    for (const auto& object : documents) {
      std::string kind = object["kind"].as<std::string>();
      std::string ns = object["metadata"]["namespace"].as<std::string>("");
      if (kind == "RoleBinding" || kind == "ClusterRoleBinding") {
        const auto& role = object["roleRef"];
        EXPECT_EQ(role["apiGroup"].as<std::string>(""), "rbac.authorization.k8s.io");
        // A RoleBinding may bind a Role of its own namespace or a ClusterRole, whose key has no
        // namespace.
        std::string roleNs = role["kind"].as<std::string>() == "Role" ? ns : "";
        EXPECT_TRUE(objects.contains(Key(role["kind"].as<std::string>(), roleNs, role["name"].as<std::string>())))
            << KeyOf(object) << " binds a role the file lacks";
        // Each subject is looked up as a ServiceAccount whatever its kind, so a User or Group
        // fails here.
        for (const auto& subject : object["subjects"])
          EXPECT_TRUE(objects.contains(
              Key("ServiceAccount", subject["namespace"].as<std::string>(""), subject["name"].as<std::string>())))
              << KeyOf(object) << " binds a service account the file lacks";
      }
      if (kind == "Secret") {
        EXPECT_EQ(object["type"].as<std::string>(""), "kubernetes.io/service-account-token");
        // This annotation ties a token Secret to its account, which must live in the Secret's own
        // namespace.
        std::string account =
            object["metadata"]["annotations"]["kubernetes.io/service-account.name"].as<std::string>("");
        EXPECT_TRUE(objects.contains(Key("ServiceAccount", ns, account))) << "token for " << account;
      }
      if (kind == "DaemonSet") {
        // Without serviceAccountName the pods would run as the namespace's default account; the
        // empty name finds no object and fails.
        std::string account = object["spec"]["template"]["spec"]["serviceAccountName"].as<std::string>("");
        EXPECT_TRUE(objects.contains(Key("ServiceAccount", ns, account))) << "runs as " << account;
      }
      // Only a file that creates the monitoring namespace itself must declare each namespace it
      // uses; the others may rely on one that exists.
      if (!ns.empty() && objects.contains(Key("Namespace", "", "monitoring"))) {
        EXPECT_TRUE(objects.contains(Key("Namespace", "", ns))) << KeyOf(object) << " in a namespace the file lacks";
      }
    }
  }
  // Also catches a loop that found no manifests. Adding or removing a .yaml file means changing
  // this number.
  EXPECT_EQ(files, 3);
}

TEST(DeployManifests, VolumeHealthDaemonSetSeesTheKubeletFolderReadOnlyWithNoMoreRights) {
  const std::string kKubelet = "/var/lib/kubelet", kAgentState = "/var/lib/orvasse-agent";
  YAML::Node daemonSet;
  for (const auto& object : Documents("volumehealth-daemonset.yaml"))
    if (object["kind"].as<std::string>() == "DaemonSet") daemonSet = object;
  ASSERT_TRUE(daemonSet);
  const YAML::Node pod = daemonSet["spec"]["template"]["spec"];
  using Labels = std::map<std::string, std::string>;
  // Kubernetes rejects a DaemonSet whose selector doesn't match its pod labels. Comparing whole
  // maps is stricter: an extra pod label fails too.
  EXPECT_EQ(daemonSet["spec"]["selector"]["matchLabels"].as<Labels>(),
            daemonSet["spec"]["template"]["metadata"]["labels"].as<Labels>());
  EXPECT_FALSE(pod["hostNetwork"].as<bool>(false));
  EXPECT_FALSE(pod["hostPID"].as<bool>(false));
  std::map<std::string, std::string> hostPaths;  // volume name -> host path
  for (const auto& volume : pod["volumes"])
    if (volume["hostPath"]) hostPaths[volume["name"].as<std::string>()] = volume["hostPath"]["path"].as<std::string>();
  // The kubelet folder, and the agent's own folder for its certificates.
  std::set<std::string> paths;
  for (const auto& [name, path] : hostPaths) paths.insert(path);
  // Set equality, so a third host path fails as much as a missing one.
  EXPECT_EQ(paths, (std::set<std::string>{kKubelet, kAgentState}));

  ASSERT_EQ(pod["containers"].size(), 1u);
  const YAML::Node container = pod["containers"][0];
  bool nodeName = false;
  for (const auto& env : container["env"])
    if (env["name"].as<std::string>() == "NODE_NAME")
      nodeName = env["valueFrom"]["fieldRef"]["fieldPath"].as<std::string>("") == "spec.nodeName";
  EXPECT_TRUE(nodeName) << "NODE_NAME from the downward API";
  int kubeletMounts = 0;
  for (const auto& mount : container["volumeMounts"]) {
    auto hostPath = hostPaths.find(mount["name"].as<std::string>());
    // Volumes not backed by the host, and the agent's own folder, are not held to the read-only
    // rule.
    if (hostPath == hostPaths.end() || hostPath->second != kKubelet) continue;
    EXPECT_TRUE(mount["readOnly"].as<bool>(false));
    // Lets volumes that the kubelet mounts after the pod has started show up inside the container.
    EXPECT_EQ(mount["mountPropagation"].as<std::string>(""), "HostToContainer");
    ++kubeletMounts;
  }
  // Without this count, a container that never mounts the folder would pass the loop.
  EXPECT_EQ(kubeletMounts, 1);
  const YAML::Node security = container["securityContext"];
  EXPECT_FALSE(security["privileged"].as<bool>(false));
  // The fallback is true because Kubernetes allows escalation when the field is unset, so the
  // manifest must say false itself.
  EXPECT_FALSE(security["allowPrivilegeEscalation"].as<bool>(true));
  EXPECT_EQ(Strings(security["capabilities"]["drop"]), std::vector<std::string>{"ALL"});
  // Lets the process read files and search folders whatever their permissions, without the right
  // to write them.
  EXPECT_EQ(Strings(security["capabilities"]["add"]), std::vector<std::string>{"DAC_READ_SEARCH"});
  EXPECT_TRUE(security["readOnlyRootFilesystem"].as<bool>(false));

  // The image the project builds, and the agent's API port watched.
  EXPECT_EQ(container["image"].as<std::string>(""), "orvasse-agent:1");
  // The probe gives the port by name, which Kubernetes resolves among the container's named ports.
  EXPECT_EQ(container["livenessProbe"]["tcpSocket"]["port"].as<std::string>(""), "icinga2-api");
  EXPECT_EQ(container["ports"][0]["containerPort"].as<int>(0), 5665);
}

// The script against the simulated cluster: an administrator's kubeconfig (client
// certificate) reads the Secret; the kubeconfig written then works with the token alone.
class WriteKubeconfig : public ::testing::Test {
 protected:
  // The Secret in SetUp holds the encoded form of this string, so the two change together.
  static constexpr const char* kToken = "eyJhbGciOiJSUzI1NiJ9.c2VydmljZS1hY2NvdW50.c2lnbmF0dXJl";

  void SetUp() override {
    // A skip in SetUp keeps the test body from running, so no test touches the empty sim_.
    if (access("/usr/bin/kubectl", X_OK) != 0) GTEST_SKIP() << "kubectl is not installed";
    // The Secret holds the token base64-encoded, as the cluster keeps it.
    std::string secret = R"({"metadata": {"name": "orvasse-token",
        "annotations": {"kubernetes.io/service-account.name": "orvasse"}},
        "type": "kubernetes.io/service-account-token", "data": {"token": "ZXlKaGJHY2lPaUpTVXpJMU5pSjkuYzJWeWRtbGpaUzFoWTJOdmRXNTAuYzJsbmJtRjBkWEps"}})";
    // The Secret exists in monitoring only; default is there as a namespace that lacks it.
    sim_.emplace(R"({"description": "a service account's token Secret", "auth": {"tokens": [")" + std::string(kToken) +
                 R"("]}, "namespaces": ["default", "monitoring"],
        "objects": {"monitoring": {"secrets": [)" +
                 secret + R"(]}}})");
  }

  // Runs the script as the administrator, with HOME in the scratch folder so that kubectl's cache
  // stays out of the real one.
  e2e::ProcessResult Script(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {DeployDir() + "/write-kubeconfig.sh"};
    argv.insert(argv.end(), args.begin(), args.end());
    e2e::ProcessOptions options = e2e::AgentEnvironment();
    options.extraEnv["KUBECONFIG"] = sim_->kubeconfig("certFiles");
    options.extraEnv["HOME"] = scratch_.path() + "/home";
    // KUBECONFIG must not be both set and unset, so it is taken off the unset list if
    // AgentEnvironment put it there.
    options.unsetEnv.erase(std::remove(options.unsetEnv.begin(), options.unsetEnv.end(), "KUBECONFIG"),
                           options.unsetEnv.end());
    return e2e::RunProcess(argv, options);
  }

  // Kept apart from HOME so that only the script's output can land here. Each test creates it
  // before the run.
  std::string OutputDir() const { return scratch_.path() + "/out"; }

  testing_files::ScratchDir scratch_{"orvasse-deploy"};
  std::optional<e2e::SimCluster> sim_;
};

TEST_F(WriteKubeconfig, WritesAWorkingKubeconfigOfTheServiceAccount) {
  std::filesystem::create_directories(OutputDir());
  std::string output = OutputDir() + "/orvasse.kubeconfig";
  auto r = Script({output});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The token belongs in the file alone, not on the terminal or in a log.
  EXPECT_EQ(r.out.find(kToken), std::string::npos);
  EXPECT_EQ(r.err.find(kToken), std::string::npos);
  struct stat st {};
  ASSERT_EQ(stat(output.c_str(), &st), 0);
  // The mask drops the file type bits; the file holds a credential, so only its owner may read it.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // Forgets the script's own requests, made with the administrator's certificate, so that the loop
  // below sees only those of the check.
  sim_->ClearRequests();
  auto check = e2e::RunOrvasse({"--kubeconfig", output, "check", "pods"}, e2e::AgentEnvironment());
  EXPECT_EQ(check.exitCode, 0) << check.err;
  EXPECT_EQ(check.out, "Pods is Ok");
  auto requests = sim_->Requests();
  ASSERT_FALSE(requests.empty());
  for (const auto& request : requests) {
    // A bearer token and no client certificate show that nothing of the administrator's
    // credentials went into the new file.
    EXPECT_EQ(request.authorization, "Bearer");
    EXPECT_EQ(request.clientCert, "");
    EXPECT_EQ(request.user, "system:serviceaccount:monitoring:orvasse");
  }
}

TEST_F(WriteKubeconfig, WritesNothingWithoutTheSecret) {
  std::filesystem::create_directories(OutputDir());
  auto r = Script({"--namespace", "default", OutputDir() + "/orvasse.kubeconfig"});
  EXPECT_NE(r.exitCode, 0);
  EXPECT_NE(r.err, "");
  // Looks at the whole folder rather than the one file, so a temporary file left there fails too.
  EXPECT_TRUE(std::filesystem::is_empty(OutputDir())) << "a file was left behind";
}

}  // namespace
