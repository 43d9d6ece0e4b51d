#pragma once
// DaemonSets whose nodes with an available pod differ from the nodes that should run one.
#include <string>

#include "cli/command.h"
#include "common/check_data_container.h"
#include "icinga2/report_check.h"

namespace commands {

void RegisterCheckDaemonSetsCmd(cli::Command& checkCmd);
void CheckDaemonSets(common::CheckDataContainer& container);
void CheckDaemonSetsForNamespace(common::CheckDataContainer& container, const std::string& ns,
                                 icinga2::CheckReport& checkReport);

}  // namespace commands
