/*
 * Compares the replicas a ReplicaSet wants with those available. WalkNamespaces calls
 * CheckReplicaSetsForNamespace with each namespace's report, and AddReplicaCountLine gets both
 * counts along with a fixed rule for this kind of object.
 */
#include "commands/check_replicasets.h"

#include "cli/command.h"
#include "commands/check_command.h"
#include "commands/namespaced_walk.h"
#include "commands/replica_count_walk.h"
#include "common/check_data_container.h"
#include "icinga2/report_check.h"
#include "kube/api/client.h"

namespace commands {

void RegisterCheckReplicaSetsCmd(cli::Command& checkCmd) { AddCheckCommand(checkCmd, "replicasets", CheckReplicaSets); }

void CheckReplicaSets(common::CheckDataContainer& container) {
  WalkNamespaces(container, "ReplicaSets", kube::NamespacedList::ReplicaSets,
                 [&](const std::string& ns, icinga2::CheckReport& checkReport) {
                   CheckReplicaSetsForNamespace(container, ns, checkReport);
                 });
}

void CheckReplicaSetsForNamespace(common::CheckDataContainer& container, const std::string& ns,
                                  icinga2::CheckReport& checkReport) {
  // An object without spec.replicas wants the API's default of one.
  constexpr ReplicaCountRule rule{.lineType = "ReplicaSet", .desiredFirst = false, .mismatchCanWarn = true};
  // Only a missing spec.replicas becomes 1: an explicit 0 stays 0, so a set scaled down on purpose
  // is compared against zero wanted replicas.
  for (const auto& object : container.Client->ListReplicaSets(ns))
    AddReplicaCountLine(checkReport, rule, object.name, ns, object.specReplicas.value_or(1), object.availableReplicas,
                        container.IncludeOk);
}

}  // namespace commands
