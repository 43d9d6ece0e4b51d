#pragma once
// The Kubernetes API client: the read operations the checks use. Every failure throws
// support::Error with the Go client library's wording.
#include <memory>
#include <string>
#include <vector>

#include "kube/api/objects.h"
#include "kube/http/prefetch.h"

namespace kube {

class Connection;
struct Config;

// Per-namespace list kinds, for prefetching.
enum class NamespacedList {
  Pods,
  DaemonSets,
  Deployments,
  ReplicaSets,
  StatefulSets,
  Jobs,
  Ingresses,
  PersistentVolumeClaims,
  VeleroBackups,
  VeleroSchedules
};

class Client {
 public:
  // Checks the configuration as client creation does; contacts no server.
  static std::shared_ptr<Client> Create(std::shared_ptr<const Config> config);

  // Every later list of checked objects (not of namespaces) asks only for the objects
  // this label selector selects, in the API's syntax ("app=web,tier!=db").
  void SetLabelSelector(std::string labelSelector) { labelSelector_ = std::move(labelSelector); }

  std::vector<Namespace> ListNamespaces();
  // Throws StatusError (kube/http/api_response.h) when the API refuses or does not find it.
  Namespace GetNamespace(const std::string& name);
  std::vector<Pod> ListPods(const std::string& ns);
  std::vector<DaemonSet> ListDaemonSets(const std::string& ns);
  std::vector<Deployment> ListDeployments(const std::string& ns);
  std::vector<ReplicaSet> ListReplicaSets(const std::string& ns);
  std::vector<StatefulSet> ListStatefulSets(const std::string& ns);
  std::vector<Job> ListJobs(const std::string& ns);
  std::vector<Node> ListNodes();
  std::vector<Ingress> ListIngresses(const std::string& ns);
  std::vector<VolumeAttachment> ListVolumeAttachments();
  PersistentVolume GetPersistentVolume(const std::string& name);
  std::vector<PersistentVolumeClaim> ListPersistentVolumeClaims(const std::string& ns);
  std::vector<PersistentVolume> ListPersistentVolumes();

  // Sends the lists of kind for every namespace ahead of their use, up to 16 in flight;
  // the List call for each namespace then takes its answer, in namespace order.
  [[nodiscard]] Prefetch PrefetchLists(NamespacedList kind, const std::vector<Namespace>& namespaces);
  // The same for the GetNamespace call of each name.
  [[nodiscard]] Prefetch PrefetchNamespaces(const std::vector<std::string>& names);

  explicit Client(std::shared_ptr<Connection> connection);

 private:
  std::shared_ptr<Connection> connection_;
  std::string labelSelector_;
};

// A client for the velero.io/v1 group. Built from the same configuration, it shares the
// connections of every other client made from it.
class VeleroClient {
 public:
  static std::unique_ptr<VeleroClient> Create(std::shared_ptr<const Config> config);

  // As Client::SetLabelSelector.
  void SetLabelSelector(std::string labelSelector) { labelSelector_ = std::move(labelSelector); }

  std::vector<VeleroBackup> ListBackups(const std::string& ns);
  std::vector<VeleroSchedule> ListSchedules(const std::string& ns);

  explicit VeleroClient(std::shared_ptr<Connection> connection);

 private:
  std::shared_ptr<Connection> connection_;
  std::string labelSelector_;
};

}  // namespace kube
