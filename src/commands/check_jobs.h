#pragma once
// Jobs whose conditions show that they did not complete.
#include <optional>
#include <string>

#include "cli/command.h"
#include "common/check_data_container.h"
#include "icinga2/report_check.h"
#include "kube/api/objects.h"

namespace commands {

void RegisterCheckJobsCmd(cli::Command& checkCmd);
void CheckJobs(common::CheckDataContainer& container);
void CheckJobsForNamespace(common::CheckDataContainer& container, const std::string& ns,
                           icinga2::CheckReport& checkReport);
// The line for one job, or none when it is fine and OK lines are not wanted.
std::optional<icinga2::SubjectReport> JudgeJob(const kube::Job& job, bool includeOk);

}  // namespace commands
