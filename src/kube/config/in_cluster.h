#pragma once
// The in-cluster configuration: the service variables and the service account files every
// pod receives, at their fixed paths.
#include "kube/config/config.h"

namespace support {
class FileSystem;
}

namespace kube {

inline constexpr const char* kServiceAccountTokenPath = "/var/run/secrets/kubernetes.io/serviceaccount/token";
inline constexpr const char* kServiceAccountCaPath = "/var/run/secrets/kubernetes.io/serviceaccount/ca.crt";

// Whether the program runs in a pod: both service variables set and the token file present.
bool RunningInPod(const support::FileSystem& files);

// The service account configuration of the pod the program runs in.
Config InClusterConfig(const support::FileSystem& files);

}  // namespace kube
