#pragma once
// ReplicaSets whose available replicas differ from the wanted ones.
#include <string>

namespace cli {
class Command;
}
namespace common {
struct CheckDataContainer;
}
namespace icinga2 {
struct CheckReport;
}

namespace commands {

void RegisterCheckReplicaSetsCmd(cli::Command& checkCmd);
void CheckReplicaSets(common::CheckDataContainer& container);
void CheckReplicaSetsForNamespace(common::CheckDataContainer& container, const std::string& ns,
                                  icinga2::CheckReport& checkReport);

}  // namespace commands
