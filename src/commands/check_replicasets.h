#pragma once
// ReplicaSets whose available replicas differ from the wanted ones.
#include <string>

#include "cli/command.h"
#include "common/check_data_container.h"
#include "icinga2/report_check.h"

namespace commands {

void RegisterCheckReplicaSetsCmd(cli::Command& checkCmd);
void CheckReplicaSets(common::CheckDataContainer& container);
void CheckReplicaSetsForNamespace(common::CheckDataContainer& container, const std::string& ns,
                                  icinga2::CheckReport& checkReport);

}  // namespace commands
