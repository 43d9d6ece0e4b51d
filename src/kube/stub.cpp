// Placeholder until the client lands.
#include "kube/client.h"
#include "kube/credentials.h"
#include "support/error.h"

namespace kube {

Config LoadKubeconfigFile(const std::string&) { throw support::Error("kubeconfig loading not built yet"); }
Config InClusterConfig() { throw support::Error("in-cluster configuration not built yet"); }

}  // namespace kube

namespace kube {
void CheckClientConfig(const Config&) {}
}  // namespace kube

namespace kube {
Credentials ExecCredentialsFor(const Config&) { throw support::Error("exec credential plugins not built yet"); }
void ForgetExecCredentials(const Config&) {}
}  // namespace kube
