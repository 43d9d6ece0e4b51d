#pragma once
// Velero schedules without a backup in the last 24 hours.
#include <optional>
#include <string>

#include "icinga2/report_subject.h"
#include "support/timestamp.h"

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
struct VeleroSchedule;
}

namespace commands {

void RegisterCheckVeleroSchedulesCmd(cli::Command& checkCmd);
void CheckVeleroSchedules(common::CheckDataContainer& container);
void CheckVeleroSchedulesForNamespace(common::CheckDataContainer& container, const std::string& ns,
                                      icinga2::CheckReport& checkReport);
// The line for one schedule, or none; threshold is fixed once per namespace.
std::optional<icinga2::SubjectReport> JudgeVeleroSchedule(const kube::VeleroSchedule& schedule, const std::string& ns,
                                                          support::Timestamp threshold, bool includeOk);

}  // namespace commands
