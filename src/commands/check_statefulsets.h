#pragma once
// StatefulSets whose ready replicas differ from the wanted ones.
#include <string>

#include "cli/command.h"
#include "common/check_data_container.h"
#include "icinga2/report_check.h"

namespace commands {

void RegisterCheckStatefulSetsCmd(cli::Command& checkCmd);
void CheckStatefulSets(common::CheckDataContainer& container);
void CheckStatefulSetsForNamespace(common::CheckDataContainer& container, const std::string& ns,
                                   icinga2::CheckReport& checkReport);

}  // namespace commands
