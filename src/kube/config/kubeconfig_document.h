#pragma once
// A kubeconfig document (format v1), decoded with the rules and error texts of the Go
// client: YAML or JSON, unknown keys ignored, *-data fields in base64, unique names.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kube {

struct KubeconfigExec {
  std::string apiVersion;
  std::string command;
  std::vector<std::string> args;
  std::vector<std::pair<std::string, std::string>> env;
  std::string interactiveMode;  // defaults to IfAvailable for v1beta1
  bool provideClusterInfo = false;
  std::string installHint;
};

struct KubeconfigCluster {
  std::string server;
  std::string tlsServerName;
  bool insecureSkipTlsVerify = false;
  std::string certificateAuthority;
  std::string certificateAuthorityData;
  std::string proxyUrl;
  bool disableCompression = false;
  // The extension named client.authentication.k8s.io/exec as compact JSON, when set.
  std::optional<std::string> execExtension;
};

struct KubeconfigUser {
  std::string clientCertificate;
  std::string clientCertificateData;
  std::string clientKey;
  std::string clientKeyData;
  std::string token;
  std::string tokenFile;
  std::string as;
  std::string asUid;
  std::vector<std::string> asGroups;
  std::map<std::string, std::vector<std::string>> asUserExtra;
  std::string username;
  std::string password;
  std::optional<std::string> authProvider;  // the provider's name
  std::optional<KubeconfigExec> exec;
};

struct KubeconfigContext {
  std::string cluster;
  std::string user;
};

struct Kubeconfig {
  std::map<std::string, KubeconfigCluster> clusters;
  std::map<std::string, KubeconfigUser> users;
  std::map<std::string, KubeconfigContext> contexts;
  std::string currentContext;
};

// An empty text is an empty configuration. Throws support::Error with the cause alone
// ("yaml: line 3: ...", "illegal base64 data at input byte 4", ...).
Kubeconfig DecodeKubeconfig(std::string_view text);

}  // namespace kube
