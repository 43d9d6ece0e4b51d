#pragma once
// What the Velero checks share: their client and their 24-hour window.
#include <memory>

#include "common/check_data_container.h"
#include "kube/api/client.h"

namespace commands {

inline constexpr int64_t kVeleroWindowSeconds = 86400;

// A Velero client built from the run context's connection configuration; it shares the
// connections of the main client.
std::unique_ptr<kube::VeleroClient> newVeleroClientSet(const common::CheckDataContainer& checkData);

}  // namespace commands
