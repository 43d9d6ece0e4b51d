#pragma once
// What the Velero checks share: their client and their 24-hour window.
#include <memory>

namespace common {
struct CheckDataContainer;
}
namespace kube {
class VeleroClient;
}

namespace commands {

inline constexpr int64_t kVeleroWindowSeconds = 86400;

// A Velero client built from the run context's connection configuration; it shares the
// connections of the main client.
std::unique_ptr<kube::VeleroClient> newVeleroClientSet(const common::CheckDataContainer& checkData);

}  // namespace commands
