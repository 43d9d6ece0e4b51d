#pragma once
// PersistentVolumes by phase, with the claim that holds each.
#include <optional>

#include "icinga2/report_subject.h"

namespace cli {
class Command;
}
namespace common {
struct CheckDataContainer;
}
namespace kube {
struct PersistentVolume;
}

namespace commands {

void RegisterCheckPVsCmd(cli::Command& checkCmd);
void CheckPVs(common::CheckDataContainer& container);
// The line for one volume, or none when it is fine and OK lines are not wanted.
std::optional<icinga2::SubjectReport> JudgePV(const kube::PersistentVolume& volume, bool includeOk);

}  // namespace commands
