#pragma once
// The service account files every pod receives, at their fixed paths.

namespace kube {

inline constexpr const char* kServiceAccountTokenPath = "/var/run/secrets/kubernetes.io/serviceaccount/token";
inline constexpr const char* kServiceAccountCaPath = "/var/run/secrets/kubernetes.io/serviceaccount/ca.crt";

// Whether the program runs in a pod: both service variables set and the token file present.
bool RunningInPod();

}  // namespace kube
