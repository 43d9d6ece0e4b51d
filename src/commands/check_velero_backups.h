#pragma once
// Velero backups that failed, completed with warnings, started long ago or outlived expiry.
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
struct VeleroBackup;
}

namespace commands {

void RegisterCheckVeleroBackupsCmd(cli::Command& checkCmd);
void CheckVeleroBackups(common::CheckDataContainer& container);
void CheckVeleroBackupsForNamespace(common::CheckDataContainer& container, const std::string& ns,
                                    icinga2::CheckReport& checkReport);
// The line for one backup, or none. now is taken afresh per backup for the expiry test;
// startThreshold is fixed once per namespace.
std::optional<icinga2::SubjectReport> JudgeVeleroBackup(const kube::VeleroBackup& backup, const std::string& ns,
                                                        support::Timestamp now, support::Timestamp startThreshold,
                                                        bool includeOk);

}  // namespace commands
