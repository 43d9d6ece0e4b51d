#include "kube/config/in_cluster.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "kube/config/client_config_check.h"
#include "kube/config/kubeconfig_file.h"
#include "scratch_files.h"
#include "support/error.h"

namespace {

// The scenarios below write the pod's service account files. They run only in a copy of
// this test binary started inside a private mount namespace, where a tmpfs hides /run.
constexpr const char* kInsideVariable = "ORVASSE_TEST_PRIVATE_RUN";
constexpr const char* kServiceAccountDir = "/var/run/secrets/kubernetes.io/serviceaccount";

bool InsidePrivateNamespace() { return std::getenv(kInsideVariable) != nullptr; }

void WriteServiceAccountFile(const std::string& name, const std::string& content) {
  std::filesystem::create_directories(kServiceAccountDir);
  std::ofstream(std::string(kServiceAccountDir) + "/" + name, std::ios::trunc) << content;
}

void SetService(const char* host, const char* port) {
  setenv("KUBERNETES_SERVICE_HOST", host, 1);
  setenv("KUBERNETES_SERVICE_PORT", port, 1);
}

std::string ErrorOf(const std::function<void()>& step) {
  try {
    step();
    return "";
  } catch (const support::Error& e) {
    return e.what();
  }
}

TEST(InCluster, OutsideAPodTheServiceVariablesAreMissing) {
  unsetenv("KUBERNETES_SERVICE_HOST");
  setenv("KUBERNETES_SERVICE_PORT", "443", 1);
  EXPECT_EQ(ErrorOf([] { kube::InClusterConfig(); }),
            "unable to load in-cluster configuration, KUBERNETES_SERVICE_HOST and KUBERNETES_SERVICE_PORT must be "
            "defined");
  unsetenv("KUBERNETES_SERVICE_PORT");
}

TEST(InCluster, ScenariosRunInAPrivateMountNamespace) {
  if (InsidePrivateNamespace()) GTEST_SKIP() << "already inside";
  if (getuid() != 0) GTEST_SKIP() << "needs root for a private mount namespace";
  if (std::system("command -v unshare >/dev/null 2>&1") != 0) GTEST_SKIP() << "unshare is not installed";
  std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  std::string command = std::string("timeout 60 unshare --mount --propagation private sh -c ") +
                        "'mount -t tmpfs tmpfs /var/run && exec \"$0\" --gtest_filter=InPodScenario.*' " + self +
                        " 2>&1";
  setenv(kInsideVariable, "1", 1);
  FILE* pipe = popen(command.c_str(), "r");
  unsetenv(kInsideVariable);
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[4096];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
  int status = pclose(pipe);
  EXPECT_EQ(status, 0) << output;
  EXPECT_NE(output.find("[  PASSED  ]"), std::string::npos) << output;
  EXPECT_EQ(output.find("SKIPPED"), std::string::npos) << output;
}

class InPodScenario : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!InsidePrivateNamespace()) GTEST_SKIP() << "runs inside the private mount namespace only";
    std::filesystem::remove_all("/var/run/secrets");
    SetService("10.96.0.1", "443");
  }
};

TEST_F(InPodScenario, ServiceAccountGivesHostTokenAndCa) {
  testing_files::ScratchDir dir;
  std::string ca = testing_files::MakeKeyPair(dir).certPem;
  WriteServiceAccountFile("token", "header.payload.sig\n");
  WriteServiceAccountFile("ca.crt", ca);
  kube::Config config = kube::InClusterConfig();
  EXPECT_EQ(config.host, "https://10.96.0.1:443");
  EXPECT_EQ(config.bearerToken, "header.payload.sig");
  EXPECT_EQ(config.bearerTokenFile, kube::kServiceAccountTokenPath);
  EXPECT_EQ(config.caData, ca);
  kube::CheckClientConfig(config);

  SetService("fd00::1", "6443");
  EXPECT_EQ(kube::InClusterConfig().host, "https://[fd00::1]:6443");
}

TEST_F(InPodScenario, UnusableCaIsLoggedAndLeftOut) {
  WriteServiceAccountFile("token", "t");
  struct Case {
    const char* ca;  // nullptr: no file
    std::string logged;
  } cases[] = {
      {nullptr,
       "Expected to load root CA config from /var/run/secrets/kubernetes.io/serviceaccount/ca.crt, but got err: open "
       "/var/run/secrets/kubernetes.io/serviceaccount/ca.crt: no such file or directory\n"},
      {"not a certificate",
       "Expected to load root CA config from /var/run/secrets/kubernetes.io/serviceaccount/ca.crt, but got err: error "
       "creating pool from /var/run/secrets/kubernetes.io/serviceaccount/ca.crt: data does not contain any valid RSA "
       "or ECDSA certificates\n"},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(std::string(kServiceAccountDir) + "/ca.crt");
    if (c.ca != nullptr) WriteServiceAccountFile("ca.crt", c.ca);
    testing::internal::CaptureStderr();
    kube::Config config = kube::InClusterConfig();
    std::string logged = testing::internal::GetCapturedStderr();
    EXPECT_EQ(config.caData, "");
    ASSERT_GT(logged.size(), 30u);
    EXPECT_EQ(logged[0], 'E');
    EXPECT_EQ(logged.substr(logged.find("] ") + 2), c.logged);
    EXPECT_NE(logged.find(" config.go:535] "), std::string::npos) << logged;
  }
}

TEST_F(InPodScenario, MissingTokenFileIsAnError) {
  EXPECT_EQ(ErrorOf([] { kube::InClusterConfig(); }),
            "open /var/run/secrets/kubernetes.io/serviceaccount/token: no such file or directory");
}

TEST_F(InPodScenario, EmptyKubeconfigFallsBackToTheServiceAccountSilently) {
  WriteServiceAccountFile("token", "pod-token");
  WriteServiceAccountFile("ca.crt", "");
  testing_files::ScratchDir dir;
  for (const std::string& content : {std::string(), std::string("apiVersion: v1\nkind: Config\n"),
                                     std::string("current-context: c\ncontexts:\n- name: c\n  context: {cluster: "
                                                 "gone, user: u}\nusers:\n- name: u\n  user: {token: t}\n")}) {
    std::string path = dir.Write("config", content);
    testing::internal::CaptureStderr();
    kube::Config config = kube::LoadKubeconfigFile(path);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(config.host, "https://10.96.0.1:443") << content;
    EXPECT_EQ(config.bearerToken, "pod-token") << content;
  }
}

TEST_F(InPodScenario, OtherKubeconfigErrorsDoNotFallBack) {
  WriteServiceAccountFile("token", "pod-token");
  testing_files::ScratchDir dir;
  EXPECT_EQ(ErrorOf([] { kube::LoadKubeconfigFile("/no/such/config"); }),
            "stat /no/such/config: no such file or directory");
  std::string path = dir.Write("config", "current-context: nope\n");
  EXPECT_EQ(ErrorOf([&] { kube::LoadKubeconfigFile(path); }),
            "invalid configuration: [context was not found for specified context: nope, cluster has no server "
            "defined]");
}

TEST_F(InPodScenario, NoFallBackWithoutTheTokenFileOrTheVariables) {
  testing_files::ScratchDir dir;
  std::string path = dir.Write("config", "");
  const char* empty =
      "invalid configuration: no configuration has been provided, try setting KUBERNETES_MASTER environment variable";
  std::filesystem::create_directories(std::string(kServiceAccountDir) + "/token");  // a folder, not a file
  EXPECT_EQ(ErrorOf([&] { kube::LoadKubeconfigFile(path); }), empty);
  std::filesystem::remove_all(std::string(kServiceAccountDir) + "/token");
  WriteServiceAccountFile("token", "pod-token");
  SetService("10.96.0.1", "");
  EXPECT_EQ(ErrorOf([&] { kube::LoadKubeconfigFile(path); }), empty);
}

}  // namespace
