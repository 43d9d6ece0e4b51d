#pragma once
// Pods whose phase is neither Running nor Succeeded.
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
struct Pod;
}

namespace commands {

void RegisterCheckPodsCmd(cli::Command& checkCmd);
void CheckPods(common::CheckDataContainer& container);
void CheckPodsForNamespace(common::CheckDataContainer& container, const std::string& ns,
                           icinga2::CheckReport& checkReport);
// The line for one pod, or none when it is fine and OK lines are not wanted.
std::optional<icinga2::SubjectReport> JudgePod(const kube::Pod& pod, const std::string& ns, bool includeOk);

}  // namespace commands
