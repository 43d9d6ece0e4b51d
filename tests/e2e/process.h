#pragma once
// Runs a program the way a monitoring agent does and captures what it writes.
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

struct ProcessResult {
  int exitCode = -1;  // -1 when killed by a signal or the time limit
  bool timedOut = false;
  std::string out;
  std::string err;
};

struct ProcessOptions {
  // Replaces the whole environment when set; otherwise the test's environment is inherited.
  std::optional<std::map<std::string, std::string>> env;
  // Variables added to (or overriding) the environment.
  std::map<std::string, std::string> extraEnv;
  std::vector<std::string> unsetEnv;
  std::string workingDirectory;
  std::chrono::milliseconds timeout = std::chrono::seconds(60);
};

ProcessResult RunProcess(const std::vector<std::string>& argv, const ProcessOptions& options = {});

// A monitoring agent's environment: no kubeconfig in HOME, not in a pod, no proxy.
ProcessOptions AgentEnvironment();

// Where a pod finds its service account's token and CA.
inline constexpr const char* kServiceAccountDir = "/var/run/secrets/kubernetes.io/serviceaccount";

// A pod's environment: the agent's, with the service variables naming port on the loopback
// address (an empty port is passed as empty).
ProcessOptions PodEnvironment(const std::string& port);

// Runs the orvasse binary under test with args.
ProcessResult RunOrvasse(const std::vector<std::string>& args, const ProcessOptions& options = {});

// Runs script in shell (its words first, e.g. {"/bin/bash", "-c"}) with options and a 30 s
// limit; expects it to succeed and returns its standard output.
std::string RunShellScript(const std::vector<std::string>& shell, const std::string& script, ProcessOptions options);

// A TCP socket bound to a free loopback port, listening when asked; returns the socket and
// sets port.
int LoopbackSocket(bool listening, std::string& port);

// A loopback port that nobody listens on.
std::string ClosedPort();

// Paths fixed at build time.
std::string OrvasseBinary();
std::string SourceDir();  // the checkout

}  // namespace e2e
