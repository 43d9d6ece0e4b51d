/*
 * Covers building a client configuration from inside a pod, and falling back to it when a
 * kubeconfig offers nothing usable. Two inputs decide the outcome: the service variables, which
 * are process-wide environment state, and the files, which come from an in-memory file system
 * passed to each call. InClusterConfig is tried directly first; then LoadKubeconfigFile gets
 * kubeconfigs that should or should not lead to the same result.
 */
#include "kube/config/in_cluster.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "kube/config/client_config_check.h"
#include "kube/config/kubeconfig_file.h"
#include "memory_file_system.h"
#include "scratch_files.h"
#include "support/error.h"

namespace {

using testing_files::MemoryFileSystem;

constexpr const char* kKubeconfig = "/home/monitor/.kube/config";

// The final 1 overwrites a value already present, so a test can call this again to change the
// service.
void SetService(const char* host, const char* port) {
  setenv("KUBERNETES_SERVICE_HOST", host, 1);
  setenv("KUBERNETES_SERVICE_PORT", port, 1);
}

// Gives the message of a support::Error, or an empty string if the step succeeds. Other exception
// types pass through and fail the test.
std::string ErrorOf(const std::function<void()>& step) {
  try {
    step();
    return "";
  } catch (const support::Error& e) {
    return e.what();
  }
}

TEST(InCluster, OutsideAPodTheServiceVariablesAreMissing) {
  MemoryFileSystem files;
  // The environment of the run may define the host, so it is cleared explicitly. With the port
  // set, one missing variable is enough for the error.
  unsetenv("KUBERNETES_SERVICE_HOST");
  setenv("KUBERNETES_SERVICE_PORT", "443", 1);
  EXPECT_EQ(ErrorOf([&] { kube::InClusterConfig(files); }),
            "unable to load in-cluster configuration, KUBERNETES_SERVICE_HOST and KUBERNETES_SERVICE_PORT must be "
            "defined");
  unsetenv("KUBERNETES_SERVICE_PORT");
}

// A pod's view: the service variables set, the service account files in files_.
class InPodScenario : public ::testing::Test {
 protected:
  void SetUp() override { SetService("10.96.0.1", "443"); }
  // Later tests in this process would otherwise still see a pod.
  void TearDown() override {
    unsetenv("KUBERNETES_SERVICE_HOST");
    unsetenv("KUBERNETES_SERVICE_PORT");
  }

  MemoryFileSystem files_;
};

TEST_F(InPodScenario, ServiceAccountGivesHostTokenAndCa) {
  testing_files::ScratchDir dir;
  std::string ca = testing_files::MakeKeyPair(dir).certPem;
  // The newline at the end must be gone from bearerToken, as it cannot be part of an HTTP header
  // value.
  files_.AddFile(kube::kServiceAccountTokenPath, "header.payload.sig\n");
  files_.AddFile(kube::kServiceAccountCaPath, ca);
  kube::Config config = kube::InClusterConfig(files_);
  EXPECT_EQ(config.host, "https://10.96.0.1:443");
  EXPECT_EQ(config.bearerToken, "header.payload.sig");
  EXPECT_EQ(config.bearerTokenFile, kube::kServiceAccountTokenPath);
  EXPECT_EQ(config.caData, ca);
  // Passes by not throwing.
  kube::CheckClientConfig(config);

  // An IPv6 host needs brackets, or its colons could not be told from the one before the port.
  SetService("fd00::1", "6443");
  EXPECT_EQ(kube::InClusterConfig(files_).host, "https://[fd00::1]:6443");
}

TEST_F(InPodScenario, UnusableCaIsLoggedAndLeftOut) {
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
    // A separate file system for each case keeps one case's CA from reaching the next.
    MemoryFileSystem files;
    files.AddFile(kube::kServiceAccountTokenPath, "t");
    if (c.ca != nullptr) files.AddFile(kube::kServiceAccountCaPath, c.ca);
    testing::internal::CaptureStderr();
    kube::Config config = kube::InClusterConfig(files);
    std::string logged = testing::internal::GetCapturedStderr();
    EXPECT_EQ(config.caData, "");
    // Stops here on missing output, before logged[0] is read.
    ASSERT_GT(logged.size(), 30u);
    EXPECT_EQ(logged[0], 'E');
    // Only the text after the header is compared whole; from the header just the severity letter
    // and the source position are checked.
    EXPECT_EQ(logged.substr(logged.find("] ") + 2), c.logged);
    EXPECT_NE(logged.find(" config.go:535] "), std::string::npos) << logged;
  }
}

TEST_F(InPodScenario, MissingTokenFileIsAnError) {
  EXPECT_EQ(ErrorOf([&] { kube::InClusterConfig(files_); }),
            "open /var/run/secrets/kubernetes.io/serviceaccount/token: no such file or directory");
}

TEST_F(InPodScenario, EmptyKubeconfigFallsBackToTheServiceAccountSilently) {
  files_.AddFile(kube::kServiceAccountTokenPath, "pod-token");
  files_.AddFile(kube::kServiceAccountCaPath, "");
  // Three ways of having no usable cluster: no content, a file that lists none, and a context
  // whose cluster does not exist.
  for (const std::string& content : {std::string(), std::string("apiVersion: v1\nkind: Config\n"),
                                     std::string("current-context: c\ncontexts:\n- name: c\n  context: {cluster: "
                                                 "gone, user: u}\nusers:\n- name: u\n  user: {token: t}\n")}) {
    files_.AddFile(kKubeconfig, content);
    testing::internal::CaptureStderr();
    kube::Config config = kube::LoadKubeconfigFile(kKubeconfig, files_);
    // Each capture has to end in its own pass, as gtest allows one at a time.
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(config.host, "https://10.96.0.1:443") << content;
    EXPECT_EQ(config.bearerToken, "pod-token") << content;
  }
}

TEST_F(InPodScenario, OtherKubeconfigErrorsDoNotFallBack) {
  files_.AddFile(kube::kServiceAccountTokenPath, "pod-token");
  EXPECT_EQ(ErrorOf([&] { kube::LoadKubeconfigFile("/no/such/config", files_); }),
            "stat /no/such/config: no such file or directory");
  // Unlike a context with a missing cluster, a missing context blocks the fallback, and both
  // messages are joined in brackets.
  files_.AddFile(kKubeconfig, "current-context: nope\n");
  EXPECT_EQ(ErrorOf([&] { kube::LoadKubeconfigFile(kKubeconfig, files_); }),
            "invalid configuration: [context was not found for specified context: nope, cluster has no server "
            "defined]");
}

TEST_F(InPodScenario, NoFallBackWithoutTheTokenFileOrTheVariables) {
  const char* empty =
      "invalid configuration: no configuration has been provided, try setting KUBERNETES_MASTER environment variable";
  files_.AddFile(kKubeconfig, "");
  files_.AddDirectory(kube::kServiceAccountTokenPath);  // a folder, not a file
  EXPECT_EQ(ErrorOf([&] { kube::LoadKubeconfigFile(kKubeconfig, files_); }), empty);
  files_.AddFile(kube::kServiceAccountTokenPath, "pod-token");
  // The token is a file from here on, so the refusal is due to the variables alone.
  SetService("10.96.0.1", "");
  EXPECT_EQ(ErrorOf([&] { kube::LoadKubeconfigFile(kKubeconfig, files_); }), empty);
}

}  // namespace
