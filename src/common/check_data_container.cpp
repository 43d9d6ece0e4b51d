#include "common/check_data_container.h"

#include "icinga2/report.h"
#include "kube/api/client.h"
#include "kube/api/objects.h"

namespace common {

std::unique_ptr<CheckDataContainer> CheckData;

CheckDataContainer::CheckDataContainer() = default;
CheckDataContainer::~CheckDataContainer() = default;

std::vector<kube::Namespace> CheckDataContainer::GetNamespaces() {
  std::vector<kube::Namespace> namespaces;
  if (Namespaces.only.empty()) {
    namespaces = Client->ListNamespaces();
  } else {
    for (const auto& name : Namespaces.only) namespaces.push_back({name});
  }
  std::erase_if(namespaces, [&](const kube::Namespace& ns) { return Namespaces.Excludes(ns.name); });
  return namespaces;
}

std::unique_ptr<CheckDataContainer> NewCheckDataStruct(std::shared_ptr<kube::Client> client,
                                                       std::shared_ptr<const kube::Config> config) {
  auto container = std::make_unique<CheckDataContainer>();
  container->Client = std::move(client);
  container->Reports = std::make_unique<icinga2::Report>();
  container->IncludeOk = true;
  container->KubeConfig = std::move(config);
  return container;
}

}  // namespace common
