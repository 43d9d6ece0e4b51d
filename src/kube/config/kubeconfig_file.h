#pragma once
// The connection configuration a kubeconfig file's current context gives.
#include <string>

#include "kube/config/config.h"

namespace support {
class FileSystem;
}

namespace kube {

// Loads the current context of the kubeconfig file at path, or the context named contextName
// when that is not empty. Errors throw support::Error worded as the Go client library words
// them. An empty configuration falls back to the in-cluster configuration when running in a
// pod. Every file is read through files.
Config LoadKubeconfigFile(const std::string& path, const support::FileSystem& files,
                          const std::string& contextName = "");

}  // namespace kube
