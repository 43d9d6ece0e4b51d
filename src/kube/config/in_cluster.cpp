/*
 * Builds a connection configuration from the service variables and service account files of a pod.
 * The token is required, while a CA file that cannot be used is only logged and leaves caData
 * empty, which stands for the system's trusted roots. The two public functions treat the variables
 * alike, so an empty variable counts as unset in both.
 */
#include "kube/config/in_cluster.h"

#include <sys/time.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>

#include "kube/config/token_file.h"
#include "net/address.h"
#include "net/tls_material.h"
#include "support/error.h"
#include "support/file_system.h"
#include "support/output.h"
#include "support/printf.h"

namespace kube {
namespace {

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? "" : value;
}

// The CA file's certificates, or nothing (and why) when the file cannot serve.
std::string ReadServiceAccountCa(const support::FileSystem& files, std::string& problem) {
  try {
    std::string pem = files.ReadWholeFile(kServiceAccountCaPath);
    // Both kinds of failure, unreadable and unparsable, end the same way: a text in problem and an
    // empty result. The caller tells success from failure by problem alone.
    if (auto certificates = net::CertificateFileProblem(pem)) {
      problem = support::Sprintf("error creating pool from %s: %s", kServiceAccountCaPath, certificates->c_str());
      return "";
    }
    return pem;
  } catch (const support::Error& e) {
    problem = e.what();
    return "";
  }
}

// The Go client's log line for an unusable CA file; its text is what operators search for.
void LogMissingCa(const std::string& problem) {
  timeval now{};
  gettimeofday(&now, nullptr);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  // tm_mon counts from 0, hence the + 1: 5 March, 09:07 local time, begins "E0305 09:07". The pid
  // is padded to seven places.
  support::WriteStderr(support::Sprintf(
      "E%02d%02d %02d:%02d:%02d.%06ld %7d config.go:535] Expected to load root CA config from %s, but got err: %s\n",
      local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, static_cast<long>(now.tv_usec),
      static_cast<int>(getpid()), kServiceAccountCaPath, problem.c_str()));
}

}  // namespace

bool RunningInPod(const support::FileSystem& files) {
  // The variables come first, so without them no file is looked at.
  if (Env("KUBERNETES_SERVICE_HOST").empty() || Env("KUBERNETES_SERVICE_PORT").empty()) return false;
  support::PathStatus token = files.Stat(kServiceAccountTokenPath);
  // Checks presence only. A token file that exists but cannot be read still makes InClusterConfig
  // throw.
  return token.error == 0 && !token.isDirectory;
}

Config InClusterConfig(const support::FileSystem& files) {
  std::string host = Env("KUBERNETES_SERVICE_HOST");
  std::string port = Env("KUBERNETES_SERVICE_PORT");
  if (host.empty() || port.empty())
    throw support::Error(
        "unable to load in-cluster configuration, KUBERNETES_SERVICE_HOST and KUBERNETES_SERVICE_PORT must be defined");
  Config config;
  // Read before the CA, so a failure here throws before a CA problem is logged.
  std::string token = files.ReadWholeFile(kServiceAccountTokenPath);
  std::string problem;
  config.caData = ReadServiceAccountCa(files, problem);
  if (!problem.empty()) LogMissingCa(problem);
  config.host = "https://" + net::JoinHostPort(host, port);
  config.bearerToken = TokenFromFile(token);
  // With the path recorded, CheckClientConfig can name the file if the token turns out empty.
  config.bearerTokenFile = kServiceAccountTokenPath;
  return config;
}

}  // namespace kube
