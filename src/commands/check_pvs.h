#pragma once
// PersistentVolumes by phase, with the claim that holds each.
#include <optional>

#include "cli/command.h"
#include "common/check_data_container.h"
#include "kube/api/objects.h"

namespace commands {

void RegisterCheckPVsCmd(cli::Command& checkCmd);
void CheckPVs(common::CheckDataContainer& container);
// The line for one volume, or none when it is fine and OK lines are not wanted.
std::optional<icinga2::SubjectReport> JudgePV(const kube::PersistentVolume& volume, bool includeOk);

}  // namespace commands
