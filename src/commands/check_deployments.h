#pragma once
// Deployments whose available replicas differ from the wanted ones.
#include <string>

#include "cli/command.h"
#include "common/check_data_container.h"
#include "icinga2/report_check.h"

namespace commands {

void RegisterCheckDeploymentsCmd(cli::Command& checkCmd);
void CheckDeployments(common::CheckDataContainer& container);
void CheckDeploymentsForNamespace(common::CheckDataContainer& container, const std::string& ns,
                                  icinga2::CheckReport& checkReport);

}  // namespace commands
