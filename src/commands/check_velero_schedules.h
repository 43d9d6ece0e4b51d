#pragma once
// Velero schedules without a backup in the last 24 hours.
#include <optional>
#include <string>

#include "cli/command.h"
#include "common/check_data_container.h"
#include "icinga2/report_check.h"
#include "kube/api/objects.h"

namespace commands {

void RegisterCheckVeleroSchedulesCmd(cli::Command& checkCmd);
void CheckVeleroSchedules(common::CheckDataContainer& container);
void CheckVeleroSchedulesForNamespace(common::CheckDataContainer& container, const std::string& ns,
                                      icinga2::CheckReport& checkReport);
// The line for one schedule, or none; threshold is fixed once per namespace.
std::optional<icinga2::SubjectReport> JudgeVeleroSchedule(const kube::VeleroSchedule& schedule, const std::string& ns,
                                                          support::Timestamp threshold, bool includeOk);

}  // namespace commands
