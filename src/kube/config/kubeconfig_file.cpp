/*
 * Turns a kubeconfig file into the Config a connection is made from. The decoded document first
 * gets its relative paths made absolute, then one context picks a user and a cluster, both are
 * checked, and only then are their fields copied over. Paths have to be resolved before the
 * checks, because the checks open the named files. The checks have to come before the copying,
 * because the copying steps rely on conflicting settings having been refused.
 */
#include "kube/config/kubeconfig_file.h"

#include <unistd.h>

#include <cerrno>

#include "kube/config/in_cluster.h"
#include "kube/config/kubeconfig_document.h"
#include "kube/config/kubeconfig_validation.h"
#include "kube/config/token_file.h"
#include "net/url_parts.h"
#include "support/error.h"
#include "support/file_system.h"
#include "support/go_quote.h"
#include "support/os_error.h"
#include "support/path_clean.h"
#include "support/printf.h"
#include "support/utf8.h"

namespace kube {
namespace {

constexpr const char* kEmptyConfiguration =
    "invalid configuration: no configuration has been provided, try setting KUBERNETES_MASTER environment variable";

// The absolute folder of path, taken lexically (symbolic links are not followed).
std::string AbsoluteFolder(const std::string& path) {
  // "config" gives ".", "a/config" gives "a", and "/config" gives "/" because a slash at index 0
  // is kept as the folder itself.
  size_t slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
  if (folder.starts_with("/")) return support::CleanPath(folder);
  char cwd[4096];
  if (getcwd(cwd, sizeof cwd) == nullptr)
    throw support::Error("could not determine the absolute path of config file " + path + ": " +
                         support::ErrnoText(errno));
  return support::CleanPath(std::string(cwd) + "/" + folder);
}

// An empty path means the setting is absent, so it stays empty instead of turning into the base
// folder. With base "/home/u/.kube", "certs/ca.pem" becomes "/home/u/.kube/certs/ca.pem".
void ResolveAgainst(const std::string& base, std::string& path) {
  if (!path.empty() && !path.starts_with("/")) path = support::CleanPath(base + "/" + path);
}

// Rewrites the entries of all clusters and users in place, since the context is not chosen yet.
// Paths count from the kubeconfig's own folder, not from the working directory.
void ResolveRelativePaths(Kubeconfig& config, const std::string& kubeconfigPath) {
  std::string base = AbsoluteFolder(kubeconfigPath);
  for (auto& [name, cluster] : config.clusters) ResolveAgainst(base, cluster.certificateAuthority);
  for (auto& [name, user] : config.users) {
    ResolveAgainst(base, user.clientCertificate);
    ResolveAgainst(base, user.clientKey);
    ResolveAgainst(base, user.tokenFile);
    // A bare command name is looked up in PATH when the plugin runs.
    if (user.exec && user.exec->command.find('/') != std::string::npos) ResolveAgainst(base, user.exec->command);
  }
}

// Returns a copy, and a default-constructed T for a missing name. A present but blank entry looks
// the same as a missing one, so callers that must tell them apart pass found.
template <class T>
T Lookup(const std::map<std::string, T>& entries, const std::string& name, bool* found = nullptr) {
  auto it = entries.find(name);
  if (found != nullptr) *found = it != entries.end();
  return it == entries.end() ? T{} : it->second;
}

// The inline data when given, else the file's content.
std::string DataOrFile(const std::string& data, const std::string& file, const support::FileSystem& files) {
  // With neither data nor a file the result is empty and nothing is read. An error from reading
  // the file goes on to the caller.
  if (!data.empty() || file.empty()) return data;
  return files.ReadWholeFile(file);
}

// Characters that could steer a terminal, from a text written into the user's terminal.
bool IsSteering(char32_t r) {
  // Tab to carriage return (0x09 to 0x0D) pass, so a hint may span lines, while escape (0x1B) is
  // caught. The higher ranges cover invisible and direction-changing characters and the private
  // use areas.
  return (r < 0x20 && (r < '\t' || r > '\r')) || (r >= 0x7F && r <= 0x9F) || r == 0xAD ||
         (r >= 0x200B && r <= 0x200F) || (r >= 0x202A && r <= 0x202E) || (r >= 0x2060 && r <= 0x206F) || r == 0xFEFF ||
         (r >= 0xFFF9 && r <= 0xFFFB) || (r >= 0xE000 && r <= 0xF8FF) || r >= 0xF0000;
}

// The install hint with such characters shown as U+XXXX, as the Go client cleans it.
std::string CleanInstallHint(std::string_view hint) {
  std::string out;
  while (!hint.empty()) {
    support::Utf8Rune rune = support::DecodeUtf8(hint);
    // Size 0 marks a byte that does not decode. Dropping exactly one byte keeps the loop moving
    // and lets decoding resume at the next one.
    if (rune.size == 0) {
      out += "\uFFFD";
      hint.remove_prefix(1);
    } else if (IsSteering(rune.codepoint)) {
      // At least four digits are written: 0x1B becomes "U+001B", 0xF0000 becomes "U+F0000".
      out += support::Sprintf("U+%04X", static_cast<unsigned>(rune.codepoint));
      hint.remove_prefix(rune.size);
    } else {
      out += hint.substr(0, rune.size);
      hint.remove_prefix(rune.size);
    }
  }
  return out;
}

// Copies the chosen user's credentials into config, reading key and token files now. The cluster
// is needed only for the exec extension handed to the plugin.
void ApplyUser(Config& config, const std::string& name, const KubeconfigUser& user, const KubeconfigCluster& cluster,
               const support::FileSystem& files) {
  if (!user.token.empty()) {
    config.bearerToken = user.token;
    config.bearerTokenFile = user.tokenFile;
    // A readable token file wins over the inline token.
    if (!user.tokenFile.empty()) {
      // An unreadable or blank file yields nothing here, and the inline token set above stays.
      if (auto token = ReadTokenFile(user.tokenFile, files)) config.bearerToken = std::move(*token);
    }
  } else if (!user.tokenFile.empty()) {
    // With no inline token to fall back on, a failed read is not caught and ends the load.
    config.bearerToken = TokenFromFile(files.ReadWholeFile(user.tokenFile));
    config.bearerTokenFile = user.tokenFile;
  }
  // The key is read only along with a certificate; a key on its own is left out of config.
  if (!user.clientCertificate.empty() || !user.clientCertificateData.empty()) {
    config.certData = DataOrFile(user.clientCertificateData, user.clientCertificate, files);
    config.keyData = DataOrFile(user.clientKeyData, user.clientKey, files);
  }
  if (!user.username.empty() || !user.password.empty()) {
    config.username = user.username;
    config.password = user.password;
  }
  config.authProvider = user.authProvider;
  if (user.exec) {
    const KubeconfigExec& e = *user.exec;
    config.exec = ExecConfig{.apiVersion = e.apiVersion,
                             .command = e.command,
                             .args = e.args,
                             .env = e.env,
                             .interactiveMode = e.interactiveMode,
                             .provideClusterInfo = e.provideClusterInfo,
                             .installHint = CleanInstallHint(e.installHint),
                             .clusterConfigJson = cluster.execExtension.value_or(""),
                             .user = name};
  }
}

void ApplyCluster(Config& config, const KubeconfigCluster& cluster, const support::FileSystem& files) {
  config.caData = DataOrFile(cluster.certificateAuthorityData, cluster.certificateAuthority, files);
  config.insecure = cluster.insecureSkipTlsVerify;
  config.serverName = cluster.tlsServerName;
}

}  // namespace

Config LoadKubeconfigFile(const std::string& path, const support::FileSystem& files, const std::string& contextName) {
  // Checked ahead of the read so that a missing file is reported without the "error loading config
  // file" prefix. Other failures surface in the read below and do get it.
  if (files.Stat(path).error == ENOENT) throw support::Error(support::PathErrorText("stat", path, ENOENT));
  Kubeconfig file;
  try {
    file = DecodeKubeconfig(files.ReadWholeFile(path));
  } catch (const support::Error& e) {
    throw support::Error("error loading config file \"" + path + "\": " + e.what());
  }
  ResolveRelativePaths(file, path);

  std::vector<std::string> problems;
  bool contextFound = false;
  const std::string& chosen = contextName.empty() ? file.currentContext : contextName;
  KubeconfigContext context = Lookup(file.contexts, chosen, &contextFound);
  // A context asked for by name must exist; the file's own current context is only validated.
  if (!contextName.empty() && !contextFound)
    throw support::Error("context " + support::GoQuote(contextName) + " does not exist");
  // With no context name at all this adds nothing. The context then stays blank, and its empty
  // cluster name normally finds no entry, so an empty file ends up with the cluster problem alone.
  if (!chosen.empty() && !contextFound) problems.push_back("context was not found for specified context: " + chosen);
  KubeconfigUser user = Lookup(file.users, context.user);
  bool clusterFound = false;
  KubeconfigCluster cluster = Lookup(file.clusters, context.cluster, &clusterFound);
  for (auto& p : UserProblems(context.user, user)) problems.push_back(std::move(p));
  if (!clusterFound) {
    problems.push_back(kEmptyClusterProblem);
  } else {
    for (auto& p : ClusterProblems(context.cluster, cluster)) problems.push_back(std::move(p));
  }
  // The fallback needs this to be the only problem. A current context that names no entry adds a
  // second one, so a misspelled name is reported instead of being replaced by the pod's account.
  if (problems.size() == 1 && problems[0] == kEmptyClusterProblem) {
    // Nothing configured: inside a pod the service account takes over silently.
    if (RunningInPod(files)) return InClusterConfig(files);
    throw support::Error(kEmptyConfiguration);
  }
  if (!problems.empty()) throw support::Error(InvalidConfigurationText(problems));

  Config config;
  config.host = net::ServerWithoutQuery(cluster.server);
  config.proxyUrl = cluster.proxyUrl;
  config.disableCompression = cluster.disableCompression;
  // The uid, groups and extra fields matter only with a user to impersonate; UserProblems has
  // already refused them without one.
  if (!user.as.empty()) {
    config.impersonateUser = user.as;
    config.impersonateUid = user.asUid;
    config.impersonateGroups = user.asGroups;
    config.impersonateExtra = user.asUserExtra;
  }
  // Credentials and CA go to TLS servers only; plain HTTP gets neither.
  if (net::IsHttpsServer(config.host)) {
    // For a plain HTTP host these calls are skipped, so the insecure flag and server name keep
    // their defaults too.
    ApplyUser(config, context.user, user, cluster, files);
    ApplyCluster(config, cluster, files);
  }
  return config;
}

}  // namespace kube
