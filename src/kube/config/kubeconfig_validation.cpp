/*
 * Collects everything wrong with one user or one cluster as texts, in a fixed order, rather than
 * stopping at the first problem. An empty list means the entry is accepted. The loader joins both
 * lists and refuses the file if anything is in them, so even a text saying that inline data "will
 * override" stops the load. File paths must already be absolute, since they are opened here as
 * given.
 */
#include "kube/config/kubeconfig_validation.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include "net/url_parts.h"
#include "support/go_quote.h"
#include "support/os_error.h"
#include "support/printf.h"

namespace kube {
namespace {

// Why path cannot be opened for reading, or nothing when it can.
std::optional<std::string> OpenProblem(const std::string& path) {
  // Really opening the file covers both existence and permission. The close-on-exec flag keeps the
  // descriptor out of any program started meanwhile.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return support::PathErrorText("open", path, errno);
  ::close(fd);
  return std::nullopt;
}

// An empty path means no file was configured and is no problem. A configured file is tried even
// when inline data is given as well.
void CheckReadable(std::vector<std::string>& problems, const std::string& path, const char* what,
                   const std::string& owner) {
  if (path.empty()) return;
  if (auto problem = OpenProblem(path))
    problems.push_back(
        support::Sprintf("unable to read %s %s for %s due to %s", what, path.c_str(), owner.c_str(), problem->c_str()));
}

// Requires user.exec to be set, as it is dereferenced unchecked.
void CheckExec(std::vector<std::string>& problems, const std::string& name, const KubeconfigUser& user) {
  const KubeconfigExec& exec = *user.exec;
  const char* n = name.c_str();
  if (user.authProvider)
    problems.push_back(
        support::Sprintf("authProvider cannot be provided in combination with an exec plugin for %s", n));
  if (exec.command.empty())
    problems.push_back(support::Sprintf("command must be specified for %s to use exec authentication plugin", n));
  if (exec.apiVersion.empty())
    problems.push_back(support::Sprintf("apiVersion must be specified for %s to use exec authentication plugin", n));
  // Two nameless variables add the same text twice; InvalidConfigurationText later folds them into
  // one.
  for (const auto& [varName, value] : exec.env)
    if (varName.empty())
      problems.push_back(
          support::Sprintf("env variable name must be specified for %s to use exec authentication plugin", n));
  const std::string& mode = exec.interactiveMode;
  if (mode.empty()) {
    // The match is exact, so "always" in lower case is refused by the branch below, while an empty
    // mode gets this text of its own.
    problems.push_back(
        support::Sprintf("interactiveMode must be specified for %s to use exec authentication plugin", n));
  } else if (mode != "Never" && mode != "IfAvailable" && mode != "Always") {
    problems.push_back(support::Sprintf("invalid interactiveMode for %s: %s", n, support::GoQuote(mode).c_str()));
  }
}

}  // namespace

std::vector<std::string> UserProblems(const std::string& name, const KubeconfigUser& user) {
  std::vector<std::string> problems;
  const char* n = name.c_str();
  // Only the token and basic auth are counted. A token beside a client certificate passes, a token
  // beside a username does not. A password without a username already counts as basic auth.
  std::vector<std::string> methods;
  if (!user.token.empty()) methods.push_back("token");
  if (!user.username.empty() || !user.password.empty()) methods.push_back("basicAuth");

  // The key is examined only when a certificate is present in either form, so a key alone raises
  // nothing.
  if (!user.clientCertificate.empty() || !user.clientCertificateData.empty()) {
    if (!user.clientCertificate.empty() && !user.clientCertificateData.empty())
      problems.push_back(support::Sprintf(
          "client-cert-data and client-cert are both specified for %s. client-cert-data will override.", n));
    if (!user.clientKey.empty() && !user.clientKeyData.empty())
      problems.push_back(support::Sprintf(
          "client-key-data and client-key are both specified for %s; client-key-data will override", n));
    if (user.clientKey.empty() && user.clientKeyData.empty())
      problems.push_back(support::Sprintf(
          "client-key-data or client-key must be specified for %s to use the clientCert authentication method.", n));
    CheckReadable(problems, user.clientCertificate, "client-cert", name);
    CheckReadable(problems, user.clientKey, "client-key", name);
  }

  if (user.exec) CheckExec(problems, name, user);

  if (methods.size() > 1) {
    problems.push_back(
        support::Sprintf("more than one authentication method found for %s; found %s, only one is allowed", n,
                         support::GoList(methods).c_str()));
  }
  if ((!user.asUid.empty() || !user.asGroups.empty() || !user.asUserExtra.empty()) && user.as.empty())
    problems.push_back(support::Sprintf("requesting uid, groups or user-extra for %s without impersonating a user", n));
  return problems;
}

// Called only for a cluster that exists, so an empty name here is an entry whose name is empty.
std::vector<std::string> ClusterProblems(const std::string& name, const KubeconfigCluster& cluster) {
  std::vector<std::string> problems;
  // Both texts differ from kEmptyClusterProblem, which the loader compares exactly. An existing
  // cluster without a server is therefore an error and does not lead to the in-cluster
  // configuration.
  if (cluster.server.empty())
    problems.push_back(name.empty() ? "default cluster has no server defined"
                                    : "no server found for cluster " + support::GoQuote(name));
  if (!cluster.proxyUrl.empty()) {
    // The URL is quoted through RedactedUrl because a proxy URL can carry a password, which would
    // otherwise end up in the error text.
    if (auto problem = net::ProxyUrlProblem(cluster.proxyUrl))
      problems.push_back(support::Sprintf("invalid 'proxy-url' %s for cluster %s: %s",
                                          support::GoQuote(net::RedactedUrl(cluster.proxyUrl)).c_str(),
                                          support::GoQuote(name).c_str(), problem->c_str()));
  }
  if (!cluster.certificateAuthority.empty() && !cluster.certificateAuthorityData.empty())
    problems.push_back(support::Sprintf(
        "certificate-authority-data and certificate-authority are both specified for %s. certificate-authority-data "
        "will override.",
        name.c_str()));
  CheckReadable(problems, cluster.certificateAuthority, "certificate-authority", name);
  return problems;
}

// Keeps the first of equal texts and their order: a, b, a gives "invalid configuration: [a, b]",
// and a, a gives "invalid configuration: a" without brackets. The brackets depend on the count
// after removing repeats. The loader calls it only with at least one problem; an empty list would
// give "[]".
std::string InvalidConfigurationText(const std::vector<std::string>& problems) {
  std::vector<std::string> unique;
  for (const auto& p : problems)
    if (std::find(unique.begin(), unique.end(), p) == unique.end()) unique.push_back(p);
  std::string text = "invalid configuration: ";
  if (unique.size() == 1) return text + unique[0];
  text += "[";
  for (size_t i = 0; i < unique.size(); ++i) text += (i > 0 ? ", " : "") + unique[i];
  return text + "]";
}

}  // namespace kube
