#pragma once
// The checks made on the chosen user and cluster of a kubeconfig before they are used,
// in the Go client's order and words.
#include <string>
#include <vector>

#include "kube/config/kubeconfig_document.h"

namespace kube {

// The text of the check for a context that names no existing cluster.
inline constexpr const char* kEmptyClusterProblem = "cluster has no server defined";

std::vector<std::string> UserProblems(const std::string& name, const KubeconfigUser& user);
std::vector<std::string> ClusterProblems(const std::string& name, const KubeconfigCluster& cluster);

// "invalid configuration: <p>" or "invalid configuration: [<p1>, <p2>]", repeats once.
std::string InvalidConfigurationText(const std::vector<std::string>& problems);

}  // namespace kube
