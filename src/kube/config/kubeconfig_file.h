#pragma once
// The connection configuration a kubeconfig file's current context gives.
#include <string>

#include "kube/config/config.h"

namespace kube {

// Loads the current context of the kubeconfig file at path. Errors throw support::Error
// worded as the Go client library words them. An empty configuration falls back to the
// in-cluster configuration when running in a pod.
Config LoadKubeconfigFile(const std::string& path);

}  // namespace kube
