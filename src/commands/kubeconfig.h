#pragma once
// Resolves the connection: explicit kubeconfig, default kubeconfig, or in-cluster.
#include <memory>
#include <utility>

namespace kube {
class Client;
struct Config;
}  // namespace kube

namespace commands {

// Throws support::Error when no usable connection can be built.
std::pair<std::shared_ptr<const kube::Config>, std::shared_ptr<kube::Client>> GetKubeConfig();

}  // namespace commands
