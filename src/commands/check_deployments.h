#pragma once
// Deployments whose available replicas differ from the wanted ones.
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

void RegisterCheckDeploymentsCmd(cli::Command& checkCmd);
void CheckDeployments(common::CheckDataContainer& container);
void CheckDeploymentsForNamespace(common::CheckDataContainer& container, const std::string& ns,
                                  icinga2::CheckReport& checkReport);

}  // namespace commands
