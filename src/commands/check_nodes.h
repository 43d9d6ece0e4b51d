#pragma once
// Nodes with a condition in a bad state.
#include <optional>

#include "cli/command.h"
#include "common/check_data_container.h"
#include "kube/api/objects.h"

namespace commands {

void RegisterCheckNodesCmd(cli::Command& checkCmd);
void CheckNodes(common::CheckDataContainer& container);
// The line for one node, or none when it is fine and OK lines are not wanted.
std::optional<icinga2::SubjectReport> JudgeNode(const kube::Node& node, bool includeOk);

}  // namespace commands
