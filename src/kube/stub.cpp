// Placeholder until the client lands.
#include "kube/client.h"
#include "support/error.h"

namespace kube {

// The configuration is not read, and nullptr becomes an empty shared_ptr, so the created client
// holds no transport. The list calls below do not touch it.
std::shared_ptr<Client> Client::Create(std::shared_ptr<const Config>) { return std::make_shared<Client>(nullptr); }
Client::Client(std::shared_ptr<Transport> transport) : transport_(std::move(transport)) {}
std::vector<Namespace> Client::ListNamespaces() { return {}; }
std::vector<Pod> Client::ListPods(const std::string&) { return {}; }
std::vector<VolumeAttachment> Client::ListVolumeAttachments() { return {}; }
// Returns a value-initialised object whatever name is asked for; the argument has no effect.
PersistentVolume Client::GetPersistentVolume(const std::string&) { return {}; }
// Gives a default-constructed Prefetch: both of its pointers are empty, so dropping it releases
// nothing.
Prefetch Client::PrefetchLists(NamespacedList, const std::vector<Namespace>&) { return {}; }
// Takes both pointers by value and moves them in, so a caller that passes temporaries pays for no
// extra reference count.
Prefetch::Prefetch(std::shared_ptr<Transport> t, std::shared_ptr<PrefetchWindow> w)
    : transport_(std::move(t)), window_(std::move(w)) {}
// Members go in reverse order of declaration: the window's reference is released before the
// transport's.
Prefetch::~Prefetch() = default;

}  // namespace kube

namespace kube {
std::vector<DaemonSet> Client::ListDaemonSets(const std::string&) { return {}; }
std::vector<Deployment> Client::ListDeployments(const std::string&) { return {}; }
std::vector<ReplicaSet> Client::ListReplicaSets(const std::string&) { return {}; }
std::vector<StatefulSet> Client::ListStatefulSets(const std::string&) { return {}; }
std::vector<Job> Client::ListJobs(const std::string&) { return {}; }
std::vector<Node> Client::ListNodes() { return {}; }
std::vector<PersistentVolumeClaim> Client::ListPersistentVolumeClaims(const std::string&) { return {}; }
std::vector<PersistentVolume> Client::ListPersistentVolumes() { return {}; }
}  // namespace kube

namespace kube {
// Same pattern as Client::Create: the configuration is ignored and the transport pointer is empty.
std::unique_ptr<VeleroClient> VeleroClient::Create(std::shared_ptr<const Config>) {
  return std::make_unique<VeleroClient>(nullptr);
}
VeleroClient::VeleroClient(std::shared_ptr<Transport> transport) : transport_(std::move(transport)) {}
std::vector<VeleroBackup> VeleroClient::ListBackups(const std::string&) { return {}; }
std::vector<VeleroSchedule> VeleroClient::ListSchedules(const std::string&) { return {}; }
}  // namespace kube
