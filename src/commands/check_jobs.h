#pragma once
// Jobs whose conditions show that they did not complete.
#include <optional>
#include <string>

#include "icinga2/report_subject.h"

namespace cli {
class Command;
}
namespace common {
struct CheckDataContainer;
}
namespace icinga2 {
struct CheckReport;
}
namespace kube {
struct Job;
}

namespace commands {

void RegisterCheckJobsCmd(cli::Command& checkCmd);
void CheckJobs(common::CheckDataContainer& container);
void CheckJobsForNamespace(common::CheckDataContainer& container, const std::string& ns,
                           icinga2::CheckReport& checkReport);
// The line for one job, or none when it is fine and OK lines are not wanted.
std::optional<icinga2::SubjectReport> JudgeJob(const kube::Job& job, bool includeOk);

}  // namespace commands
