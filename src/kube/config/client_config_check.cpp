/*
 * Looks for settings that contradict each other or cannot be used and throws at the first one
 * found, so the order of the checks decides which message appears when several apply.
 */
#include "kube/config/client_config_check.h"

#include "net/tls_material.h"
#include "support/error.h"
#include "support/go_quote.h"

namespace kube {

void CheckClientConfig(const Config& config) {
  if (config.exec && config.exec->apiVersion != "client.authentication.k8s.io/v1" &&
      config.exec->apiVersion != "client.authentication.k8s.io/v1beta1")
    throw support::Error("exec plugin: invalid apiVersion " + support::GoQuote(config.exec->apiVersion));
  if (config.authProvider)
    throw support::Error("no Auth Provider found for name " + support::GoQuote(*config.authProvider));

  // insecure alone passes; only its combination with a CA bundle is refused, before the bundle is
  // parsed.
  if (!config.caData.empty()) {
    if (config.insecure)
      throw support::Error("specifying a root certificates file with the insecure flag is not allowed");
    if (auto problem = net::RootCertificatesProblem(config.caData))
      throw support::Error("unable to load root certificates: " + *problem);
  }
  // Half a pair is not examined here, just as UsesExecCredentials counts a certificate only
  // together with its key.
  if (!config.certData.empty() && !config.keyData.empty()) {
    if (auto problem = net::KeyPairProblem(config.certData, config.keyData)) throw support::Error(*problem);
  }

  bool token = !config.bearerToken.empty() || !config.bearerTokenFile.empty();
  if (token && !config.username.empty())
    throw support::Error("username/password or bearer token may be set, but not both");
  // A token file's content is already in bearerToken by now, so a path beside an empty token means
  // the file held nothing.
  if (config.bearerToken.empty() && !config.bearerTokenFile.empty())
    throw support::Error("read empty token from file " + support::GoQuote(config.bearerTokenFile));
}

}  // namespace kube
