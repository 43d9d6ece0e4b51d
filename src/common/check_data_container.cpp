#include "common/check_data_container.h"

#include "icinga2/report.h"
#include "kube/api/client.h"

namespace common {

std::unique_ptr<CheckDataContainer> CheckData;

CheckDataContainer::CheckDataContainer() = default;
CheckDataContainer::~CheckDataContainer() = default;

std::vector<kube::Namespace> CheckDataContainer::GetNamespaces() { return Client->ListNamespaces(); }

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
