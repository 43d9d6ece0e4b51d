/*
 * Hands out credentials from exec plugins and remembers them for the whole process. A lookup
 * builds a key from the plugin configuration, returns the cached entry if it has not expired, and
 * otherwise runs the plugin, decodes its output, checks any certificate pair and stores the
 * result. One mutex guards the cache and is held during the plugin run. An entry leaves the cache
 * only when it is forgotten, or is replaced after it expires.
 */
#include "kube/config/exec_credentials.h"

#include <unistd.h>

#include <map>
#include <mutex>

#include "kube/config/exec_credential_codec.h"
#include "kube/config/exec_plugin.h"
#include "net/tls_material.h"
#include "support/error.h"
#include "support/go_quote.h"

extern char** environ;

namespace kube {
namespace {

struct CachedCredentials {
  Credentials credentials;
  // Without a value the entry stays valid until ForgetExecCredentials removes it.
  std::optional<support::Timestamp> expiry;
};

// One plugin run at a time, and its results shared by every client of the process.
std::mutex cacheMutex;
std::map<std::string, CachedCredentials> cache;

// Credentials belong to the plugin configuration and, when the plugin is told about the
// cluster, to that cluster too.
std::string CacheKey(const Config& config) {
  const ExecConfig& e = *config.exec;
  // The NUL after each part keeps neighbours apart: arguments "ab", "c" and "a", "bc" give
  // different keys. A further NUL ends each list.
  std::string key = e.apiVersion + '\0' + e.command + '\0' + e.interactiveMode + '\0';
  for (const auto& arg : e.args) key += arg + '\0';
  key += '\0';
  for (const auto& [name, value] : e.env) key += name + '=' + value + '\0';
  key += '\0';
  // The interactive flag is fixed to false so that the key does not change with the terminal.
  if (e.provideClusterInfo) key += ExecCredentialRequest(config, false);
  return key;
}

// Whether the plugin may talk to the user; fails for Always without a terminal.
bool Interactive(const ExecConfig& exec) {
  bool terminal = isatty(STDIN_FILENO) == 1;
  if (exec.interactiveMode == "Never") return false;
  if (exec.interactiveMode == "IfAvailable") return terminal;
  if (exec.interactiveMode == "Always") {
    if (!terminal)
      throw support::Error("exec plugin cannot support interactive mode: standard input is not a terminal");
    return true;
  }
  // An empty mode ends here too.
  throw support::Error("exec plugin cannot support interactive mode: unknown interactiveMode: " +
                       support::GoQuote(exec.interactiveMode));
}

// The inherited environment, the configured variables, then the request; a later entry
// of the same name replaces an earlier one.
std::vector<std::string> PluginEnvironment(const ExecConfig& exec, const std::string& request) {
  std::vector<std::string> entries;
  // Maps a name to its index in entries, so a replacement takes the old entry's slot: if PATH was
  // inherited at index 3, a configured PATH overwrites entries[3].
  std::map<std::string, size_t> position;
  auto set = [&](const std::string& name, const std::string& entry) {
    auto [it, added] = position.emplace(name, entries.size());
    if (added) {
      entries.push_back(entry);
    } else {
      entries[it->second] = entry;
    }
  };
  for (char** e = environ; *e != nullptr; ++e) {
    // An entry without "=" is its own name, since find then returns npos and substr takes the
    // whole text.
    std::string entry(*e);
    set(entry.substr(0, entry.find('=')), entry);
  }
  for (const auto& [name, value] : exec.env) set(name, name + "=" + value);
  set("KUBERNETES_EXEC_INFO", "KUBERNETES_EXEC_INFO=" + request);
  return entries;
}

CachedCredentials RunPlugin(const Config& config) {
  const ExecConfig& exec = *config.exec;
  bool interactive = Interactive(exec);
  std::string request = ExecCredentialRequest(config, interactive);
  std::string output = RunExecPlugin(exec, PluginEnvironment(exec, request), interactive);
  ExecCredentialStatus status = DecodeExecCredential(output, exec.apiVersion);
  // Testing the certificate is enough, because DecodeExecCredential has refused half a pair. A
  // throw here keeps a bad pair out of the cache.
  if (!status.certPem.empty()) {
    if (auto problem = net::KeyPairProblem(status.certPem, status.keyPem))
      throw support::Error("failed parsing client key/certificate: " + *problem);
  }
  return {{status.token, status.certPem, status.keyPem}, status.expiry};
}

}  // namespace

bool UsesExecCredentials(const Config& config) {
  bool certificate = !config.certData.empty() && !config.keyData.empty();
  return config.exec && config.bearerToken.empty() && config.bearerTokenFile.empty() && config.username.empty() &&
         !certificate;
}

Credentials ExecCredentialsFor(const Config& config) {
  if (!config.exec) throw support::Error("no exec credential plugin is configured");
  // Held until the plugin has finished, so clients asking at the same moment wait and then find
  // the cached result instead of starting a second run.
  std::lock_guard lock(cacheMutex);
  std::string key = CacheKey(config);
  auto it = cache.find(key);
  // At exactly the expiry time the entry is still used; it counts as expired only after that.
  if (it != cache.end() && !(it->second.expiry && support::Now() > *it->second.expiry)) return it->second.credentials;
  CachedCredentials fresh = RunPlugin(config);
  // Reached only after a successful run; a failing plugin stores nothing, and the next call tries
  // again.
  cache.insert_or_assign(key, fresh);
  return fresh.credentials;
}

void ForgetExecCredentials(const Config& config) {
  if (!config.exec) return;
  std::lock_guard lock(cacheMutex);
  cache.erase(CacheKey(config));
}

}  // namespace kube
