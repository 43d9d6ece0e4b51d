#include "commands/check_velero_common.h"

namespace commands {

std::unique_ptr<kube::VeleroClient> newVeleroClientSet(const common::CheckDataContainer& checkData) {
  return kube::VeleroClient::Create(checkData.KubeConfig);
}

}  // namespace commands
