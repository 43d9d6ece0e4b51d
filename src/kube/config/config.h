#pragma once
// The connection configuration: what a kubeconfig context or the in-cluster service
// account says about reaching the API server.
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kube {

struct ExecConfig {
  std::string apiVersion;  // client.authentication.k8s.io/v1 or /v1beta1
  std::string command;     // resolved against the kubeconfig folder when it holds a "/"
  std::vector<std::string> args;
  std::vector<std::pair<std::string, std::string>> env;
  std::string interactiveMode;
  bool provideClusterInfo = false;
  std::string installHint;
  std::string clusterConfigJson;  // the cluster's exec extension, verbatim JSON; empty if none
  std::string user;               // the kubeconfig user's name, for messages
};

struct Config {
  // The server as configured: "https://host:port" with an optional path prefix. Without a
  // scheme, https when TLS material or insecure is set, else plain http (Go's default).
  std::string host;
  // Credentials. Never printed.
  std::string bearerToken;      // a token file's content is already read in
  std::string bearerTokenFile;  // where bearerToken came from, if from a file
  std::string username;
  std::string password;
  std::string certData;                     // PEM
  std::string keyData;                      // PEM
  std::optional<ExecConfig> exec;           // see UsesExecCredentials (kube/config/exec_credentials.h)
  std::optional<std::string> authProvider;  // the provider's name; client creation refuses it
  // TLS.
  std::string caData;  // PEM bundle; empty means the system's trusted roots
  bool insecure = false;
  std::string serverName;
  // Transport.
  std::string userAgent;  // none is sent when empty
  std::string proxyUrl;
  bool disableCompression = false;
  // Impersonation.
  std::string impersonateUser;
  std::string impersonateUid;
  std::vector<std::string> impersonateGroups;
  std::map<std::string, std::vector<std::string>> impersonateExtra;
};

}  // namespace kube
