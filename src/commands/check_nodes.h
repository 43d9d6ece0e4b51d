#pragma once
// Nodes with a condition in a bad state.
#include <optional>

#include "icinga2/report_subject.h"

namespace cli {
class Command;
}
namespace common {
struct CheckDataContainer;
}
namespace kube {
struct Node;
}

namespace commands {

void RegisterCheckNodesCmd(cli::Command& checkCmd);
void CheckNodes(common::CheckDataContainer& container);
// The line for one node, or none when it is fine and OK lines are not wanted.
std::optional<icinga2::SubjectReport> JudgeNode(const kube::Node& node, bool includeOk);

}  // namespace commands
