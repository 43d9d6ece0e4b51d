/*
 * Builds the Velero client for the backup and schedule checks, applying the run's label selector
 * before any listing.
 */
#include "commands/check_velero_common.h"

#include "common/check_data_container.h"
#include "kube/api/client.h"

namespace commands {

std::unique_ptr<kube::VeleroClient> newVeleroClientSet(const common::CheckDataContainer& checkData) {
  auto client = kube::VeleroClient::Create(checkData.KubeConfig);
  client->SetLabelSelector(checkData.LabelSelector);
  return client;
}

}  // namespace commands
