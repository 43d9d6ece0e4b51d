#pragma once
// The request of each read operation: its path and the resource name messages use.
#include <string>

#include "kube/http/api_request.h"

namespace kube {

struct ResourceType {
  const char* apiPath;   // "/api/v1", "/apis/apps/v1", ...
  const char* group;     // "" for the core group
  const char* resource;  // "pods", "deployments", ...
};

namespace resources {
inline constexpr ResourceType kNamespaces{"/api/v1", "", "namespaces"};
inline constexpr ResourceType kPods{"/api/v1", "", "pods"};
inline constexpr ResourceType kNodes{"/api/v1", "", "nodes"};
inline constexpr ResourceType kPersistentVolumes{"/api/v1", "", "persistentvolumes"};
inline constexpr ResourceType kPersistentVolumeClaims{"/api/v1", "", "persistentvolumeclaims"};
inline constexpr ResourceType kDaemonSets{"/apis/apps/v1", "apps", "daemonsets"};
inline constexpr ResourceType kDeployments{"/apis/apps/v1", "apps", "deployments"};
inline constexpr ResourceType kReplicaSets{"/apis/apps/v1", "apps", "replicasets"};
inline constexpr ResourceType kStatefulSets{"/apis/apps/v1", "apps", "statefulsets"};
inline constexpr ResourceType kJobs{"/apis/batch/v1", "batch", "jobs"};
inline constexpr ResourceType kIngresses{"/apis/networking.k8s.io/v1", "networking.k8s.io", "ingresses"};
inline constexpr ResourceType kVolumeAttachments{"/apis/storage.k8s.io/v1", "storage.k8s.io", "volumeattachments"};
inline constexpr ResourceType kVeleroBackups{"/apis/velero.io/v1", "velero.io", "backups"};
inline constexpr ResourceType kVeleroSchedules{"/apis/velero.io/v1", "velero.io", "schedules"};
}  // namespace resources

// The list of a namespace, or of the whole cluster when ns is empty, of the objects that
// carry the labels labelSelector asks for (all when empty). Throws support::Error for a
// namespace the client refuses (`invalid namespace "a/b": [may not contain '/']`).
ApiRequest ListRequest(const ResourceType& type, const std::string& ns, const std::string& labelSelector = "");
// The get of one cluster-scoped object by name; refuses names as the client does.
ApiRequest GetRequest(const ResourceType& type, const std::string& name);

}  // namespace kube
