#pragma once
// PersistentVolumeClaims by phase.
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
struct PersistentVolumeClaim;
}

namespace commands {

void RegisterCheckPvcsCmd(cli::Command& checkCmd);
void CheckPvcs(common::CheckDataContainer& container);
void CheckPvcsForNamespace(common::CheckDataContainer& container, const std::string& ns,
                           icinga2::CheckReport& checkReport);
// The line for one claim, or none when it is bound and OK lines are not wanted.
std::optional<icinga2::SubjectReport> JudgePvc(const kube::PersistentVolumeClaim& claim, const std::string& ns,
                                               bool includeOk);

}  // namespace commands
