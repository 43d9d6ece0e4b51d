/*
 * Judges cluster nodes by their status conditions. Nodes belong to no namespace, so CheckNodes
 * makes one list call and fills a single report instead of walking namespaces. JudgeNode has
 * CollectBadConditions apply NodeConditionEntry, and one bad condition is enough to make the node
 * critical.
 */
#include "commands/check_nodes.h"

#include "cli/command.h"
#include "commands/check_command.h"
#include "commands/condition_walk.h"
#include "common/check_data_container.h"
#include "icinga2/report.h"
#include "kube/api/client.h"
#include "support/printf.h"

namespace commands {
namespace {

// Statuses are compared as text, so Unknown is bad for both kinds of condition. MemoryPressure
// with status Unknown and reason NodeStatusUnknown gives "MemoryPressure=NodeStatusUnknown".
std::optional<std::string> NodeConditionEntry(const kube::Condition& condition) {
  std::string entry = condition.type + "=" + condition.reason;
  if (condition.type == "Ready") {
    if (condition.status == "True") return std::nullopt;
    return "\n" + entry;
  }
  // The EKS node agent's KernelReady, StorageReady, ... hold when healthy, as Ready does.
  if (condition.type == "EtcdIsVoter" || condition.type.ends_with("Ready")) {
    if (condition.status == "True") return std::nullopt;
    return entry;
  }
  // Pressure and availability conditions are good when they do not hold.
  if (condition.status == "False") return std::nullopt;
  return entry;
}

}  // namespace

void RegisterCheckNodesCmd(cli::Command& checkCmd) { AddCheckCommand(checkCmd, "nodes", CheckNodes); }

void CheckNodes(common::CheckDataContainer& container) {
  auto checkReport = NewCheckReport("Nodes");
  for (const auto& node : container.Client->ListNodes()) {
    checkReport->AddJudged(JudgeNode(node, true), container.IncludeOk);
  }
  // The report is moved away here, so lines have to be added before this point.
  container.GetReport().AddCheckReport(std::move(checkReport));
}

std::optional<icinga2::SubjectReport> JudgeNode(const kube::Node& node, bool includeOk) {
  icinga2::SubjectReport line{.Name = node.name, .Type = "Node"};
  if (auto messages = CollectBadConditions(node.conditions, NodeConditionEntry)) {
    line.Summary = support::Sprintf("Node is not ready: %s", messages->c_str());
    line.IC2Status = icinga2::STATUS_CRITICAL;
    return line;
  }
  if (!includeOk) return std::nullopt;
  line.Summary = "Node is ready";
  return line;
}

}  // namespace commands
