#pragma once
// Runs the simulated Kubernetes API server (tests/simcluster, see its README for the
// scenario format) for one test: HTTPS on 127.0.0.1 with a fresh CA, kubeconfig files for the
// client, and a log of every request it answered.
#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

#include "scratch_files.h"

namespace e2e {

// One line of the server's request log (credentials are never logged, only their scheme).
struct SimRequest {
  int seq = 0;
  std::string method;
  std::string path;
  std::string query;        // without the '?'
  std::string httpVersion;  // "2.0" or "1.1"
  int connection = 0;       // numbers the TLS connections in order of first use
  std::string host;
  std::string sni;
  std::string userAgent;
  std::string accept;
  std::string acceptEncoding;
  std::string authorization;  // "Bearer", "Basic" or "" when absent
  std::string clientCert;     // subject, e.g. "O=system:masters,CN=orvasse-test"; "" when none
  std::string user;           // who the request authenticated as; "" when it did not
  std::vector<std::string> headerNames;
  int status = 0;  // 0 when the connection was reset instead
  bool gzip = false;
  bool cached = false;  // served from memory (scenario server.cacheAnswers)
  int fault = -1;       // index of the scenario fault that took the request, -1 for none
};

struct SimClusterOptions {
  std::vector<std::string> extraServerNames;  // more DNS names or IPs in the server certificate
};

class SimCluster {
 public:
  // Starts the server with a scenario given as JSON text; throws with the server's error
  // output when it does not come up within 30 s.
  explicit SimCluster(const std::string& scenarioJson, const SimClusterOptions& options = {});
  ~SimCluster();
  SimCluster(const SimCluster&) = delete;
  SimCluster& operator=(const SimCluster&) = delete;

  // The text of a scenario file under tests/simcluster/scenarios, e.g. "demo.json".
  static std::string ScenarioFile(const std::string& name);

  const std::string& url() const { return url_; }
  int port() const { return port_; }
  const std::string& stateDir() const { return state_.path(); }
  // Kubeconfig variants: "token" (the default), "tokenFile", "certFiles", "certData",
  // "insecure", "serverName" (tls-server-name kubernetes.default.svc).
  const std::string& kubeconfig(const std::string& variant = "token") const;
  // A new kubeconfig file: the variant with the first occurrence of from replaced by to;
  // throws when from does not occur.
  std::string EditedKubeconfig(const std::string& variant, const std::string& from, const std::string& to) const;
  const std::string& caFile() const { return caFile_; }
  const std::string& clientCertFile() const { return clientCertFile_; }
  const std::string& clientKeyFile() const { return clientKeyFile_; }
  const std::string& tokenFile() const { return tokenFile_; }
  std::string token() const;

  // Every request answered so far, in arrival order.
  std::vector<SimRequest> Requests() const;
  // Only the paths, handy for asserting a request pattern.
  std::vector<std::string> RequestPaths() const;
  // Forgets the requests logged so far.
  void ClearRequests() const;

 private:
  void Stop();

  testing_files::ScratchDir state_;  // removed with the server's state when the test ends
  pid_t pid_ = -1;
  int lifeline_ = -1;  // the server's stdin; it stops when this closes
  std::string url_;
  int port_ = 0;
  std::map<std::string, std::string> kubeconfigs_;
  mutable int editedKubeconfigs_ = 0;
  std::string caFile_, clientCertFile_, clientKeyFile_, tokenFile_, requestLog_;
};

}  // namespace e2e
