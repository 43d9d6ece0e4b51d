/*
 * Turns each read operation into a request and its answer into typed objects. A list goes through
 * List: StreamedListRequest attaches a factory for the ListReader of the item type, the connection
 * hands back the reader that took in the answer, and Finish yields the items. A get is built by
 * GetRequest, and its whole body is decoded by DecodeObject. The prefetch methods build the same
 * requests ahead of time, so the selector has to be set before them and left alone until the
 * matching calls are made.
 */
#include "kube/api/client.h"

#include "kube/api/api_paths.h"
#include "kube/api/decode.h"
#include "kube/http/connection.h"
#include "support/error.h"

namespace kube {
namespace {

// The request for the list of type in ns, whose answer a ListReader<T> decodes as it arrives.
template <class T>
ApiRequest StreamedListRequest(const ResourceType& type, const std::string& ns, const std::string& labelSelector) {
  ApiRequest request = ListRequest(type, ns, labelSelector);
  // The closure holds its own copy of the resource name, so the factory still works after this
  // request has been copied, moved or destroyed.
  request.newSink = [resource = request.resource] { return std::make_shared<ListReader<T>>(resource); };
  return request;
}

// Maps the runtime kind to the item type and resource that the matching List call uses. The two
// pairings must agree: a reader made here for another item type would fail the cast in List.
ApiRequest StreamedListRequest(NamespacedList kind, const std::string& ns, const std::string& labelSelector) {
  switch (kind) {
    case NamespacedList::Pods:
      return StreamedListRequest<Pod>(resources::kPods, ns, labelSelector);
    case NamespacedList::DaemonSets:
      return StreamedListRequest<DaemonSet>(resources::kDaemonSets, ns, labelSelector);
    case NamespacedList::Deployments:
      return StreamedListRequest<Deployment>(resources::kDeployments, ns, labelSelector);
    case NamespacedList::ReplicaSets:
      return StreamedListRequest<ReplicaSet>(resources::kReplicaSets, ns, labelSelector);
    case NamespacedList::StatefulSets:
      return StreamedListRequest<StatefulSet>(resources::kStatefulSets, ns, labelSelector);
    case NamespacedList::Jobs:
      return StreamedListRequest<Job>(resources::kJobs, ns, labelSelector);
    case NamespacedList::Ingresses:
      return StreamedListRequest<Ingress>(resources::kIngresses, ns, labelSelector);
    case NamespacedList::PersistentVolumeClaims:
      return StreamedListRequest<PersistentVolumeClaim>(resources::kPersistentVolumeClaims, ns, labelSelector);
    case NamespacedList::VeleroBackups:
      return StreamedListRequest<VeleroBackup>(resources::kVeleroBackups, ns, labelSelector);
    case NamespacedList::VeleroSchedules:
      return StreamedListRequest<VeleroSchedule>(resources::kVeleroSchedules, ns, labelSelector);
  }
  // The cases above return for each enumerator, so only a value cast from outside the enumeration
  // gets here; it is treated as Pods.
  return StreamedListRequest<Pod>(resources::kPods, ns, labelSelector);
}

template <class T>
std::vector<T> List(Connection& connection, const ResourceType& type, const std::string& ns,
                    const std::string& labelSelector) {
  ApiRequest request = StreamedListRequest<T>(type, ns, labelSelector);
  // The sink comes back as its base type, and it may belong to a request sent earlier by a
  // prefetch. The cast confirms that it collects T; a null or a reader of other items throws
  // instead of being misread.
  auto reader = std::dynamic_pointer_cast<ListReader<T>>(connection.Stream(request));
  if (!reader) throw support::Error("internal error: a list of " + request.resource + " read as another kind");
  return reader->Finish();
}

// The requests made for each item, less those the client refuses: their own calls report
// why, in turn.
template <class Item, class MakeRequest>
std::vector<ApiRequest> RequestsFor(const std::vector<Item>& items, MakeRequest makeRequest) {
  // One request per accepted item, in item order: for the names "a", "b/c" and "d" the result
  // holds the requests of "a" and "d". Only support::Error is swallowed; other exceptions leave
  // the function.
  std::vector<ApiRequest> requests;
  requests.reserve(items.size());
  for (const auto& item : items) {
    try {
      requests.push_back(makeRequest(item));
    } catch (const support::Error&) {
    }
  }
  return requests;
}

}  // namespace

std::shared_ptr<Client> Client::Create(std::shared_ptr<const Config> config) {
  return std::make_shared<Client>(Connection::For(config));
}

Client::Client(std::shared_ptr<Connection> connection) : connection_(std::move(connection)) {}

std::vector<Namespace> Client::ListNamespaces() {
  // The selector is left out on purpose of the call: with "app=web" it would be matched against
  // the labels of the namespaces themselves, and those without that label would vanish from the
  // result.
  return List<Namespace>(*connection_, resources::kNamespaces, "", "");
}
Namespace Client::GetNamespace(const std::string& name) {
  // A name that GetRequest refuses throws here, before the connection is used.
  ApiRequest request = GetRequest(resources::kNamespaces, name);
  return DecodeObject<Namespace>(connection_->Get(request), request.resource);
}
std::vector<Pod> Client::ListPods(const std::string& ns) {
  // The selector is read at the time of the call, so a change made by SetLabelSelector affects
  // later lists only.
  return List<Pod>(*connection_, resources::kPods, ns, labelSelector_);
}
std::vector<DaemonSet> Client::ListDaemonSets(const std::string& ns) {
  return List<DaemonSet>(*connection_, resources::kDaemonSets, ns, labelSelector_);
}
std::vector<Deployment> Client::ListDeployments(const std::string& ns) {
  return List<Deployment>(*connection_, resources::kDeployments, ns, labelSelector_);
}
std::vector<ReplicaSet> Client::ListReplicaSets(const std::string& ns) {
  return List<ReplicaSet>(*connection_, resources::kReplicaSets, ns, labelSelector_);
}
std::vector<StatefulSet> Client::ListStatefulSets(const std::string& ns) {
  return List<StatefulSet>(*connection_, resources::kStatefulSets, ns, labelSelector_);
}
std::vector<Job> Client::ListJobs(const std::string& ns) {
  return List<Job>(*connection_, resources::kJobs, ns, labelSelector_);
}
// Nodes belong to no namespace, hence the empty ns; the selector still applies.
std::vector<Node> Client::ListNodes() { return List<Node>(*connection_, resources::kNodes, "", labelSelector_); }
std::vector<Ingress> Client::ListIngresses(const std::string& ns) {
  return List<Ingress>(*connection_, resources::kIngresses, ns, labelSelector_);
}
std::vector<VolumeAttachment> Client::ListVolumeAttachments() {
  // Attachments are listed whole, whatever selector is set.
  return List<VolumeAttachment>(*connection_, resources::kVolumeAttachments, "", "");
}
PersistentVolume Client::GetPersistentVolume(const std::string& name) {
  ApiRequest request = GetRequest(resources::kPersistentVolumes, name);
  return DecodeObject<PersistentVolume>(connection_->Get(request), request.resource);
}
std::vector<PersistentVolumeClaim> Client::ListPersistentVolumeClaims(const std::string& ns) {
  return List<PersistentVolumeClaim>(*connection_, resources::kPersistentVolumeClaims, ns, labelSelector_);
}
std::vector<PersistentVolume> Client::ListPersistentVolumes() {
  return List<PersistentVolume>(*connection_, resources::kPersistentVolumes, "", labelSelector_);
}

Prefetch Client::PrefetchLists(NamespacedList kind, const std::vector<Namespace>& namespaces) {
  // Built by the same function that List uses, so path, query and reader type agree with the later
  // call. For the Velero kinds that call is made on a VeleroClient, whose own selector must equal
  // this one for the queries to agree.
  auto requests =
      RequestsFor(namespaces, [&](const Namespace& ns) { return StreamedListRequest(kind, ns.name, labelSelector_); });
  return Prefetch(connection_, connection_->Prefetch(std::move(requests)));
}

Prefetch Client::PrefetchNamespaces(const std::vector<std::string>& names) {
  // These requests carry no reader factory, just like the one GetNamespace builds, because that
  // call decodes a complete body.
  auto requests = RequestsFor(names, [](const std::string& name) { return GetRequest(resources::kNamespaces, name); });
  return Prefetch(connection_, connection_->Prefetch(std::move(requests)));
}

std::unique_ptr<VeleroClient> VeleroClient::Create(std::shared_ptr<const Config> config) {
  return std::make_unique<VeleroClient>(Connection::For(config));
}

VeleroClient::VeleroClient(std::shared_ptr<Connection> connection) : connection_(std::move(connection)) {}

std::vector<VeleroBackup> VeleroClient::ListBackups(const std::string& ns) {
  // This selector is separate from the one in Client; setting one leaves the other unchanged.
  return List<VeleroBackup>(*connection_, resources::kVeleroBackups, ns, labelSelector_);
}

std::vector<VeleroSchedule> VeleroClient::ListSchedules(const std::string& ns) {
  return List<VeleroSchedule>(*connection_, resources::kVeleroSchedules, ns, labelSelector_);
}

}  // namespace kube
