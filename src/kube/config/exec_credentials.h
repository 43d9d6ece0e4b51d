#pragma once
// Credentials from an exec credential plugin, fetched when a request first needs them.
#include <string>

#include "kube/config/config.h"

namespace kube {

struct Credentials {
  std::string bearerToken;  // empty when the plugin returned a certificate pair
  std::string certPem;
  std::string keyPem;
};

// Runs config.exec's plugin unless credentials for the same plugin and cluster are cached
// and unexpired. Throws support::Error with the cause alone ("exec: executable ... failed
// with exit code 1"); the transport wraps it as `Get "<url>": getting credentials: <cause>`.
Credentials ExecCredentialsFor(const Config& config);

// Whether requests authenticate through config.exec's plugin: only when neither a bearer
// token, a user name nor a client certificate and key are configured.
bool UsesExecCredentials(const Config& config);

// Forgets cached credentials after the server answered 401, so the next request re-runs
// the plugin.
void ForgetExecCredentials(const Config& config);

}  // namespace kube
