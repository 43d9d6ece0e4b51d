/*
 * Compares the replicas a StatefulSet wants with those that are ready. WalkNamespaces supplies the
 * namespace and the report, and AddReplicaCountLine receives the counts together with a fixed rule
 * for this kind of object.
 */
#include "commands/check_statefulsets.h"

#include "cli/command.h"
#include "commands/check_command.h"
#include "commands/namespaced_walk.h"
#include "commands/replica_count_walk.h"
#include "common/check_data_container.h"
#include "icinga2/report_check.h"
#include "kube/api/client.h"

namespace commands {

void RegisterCheckStatefulSetsCmd(cli::Command& checkCmd) {
  AddCheckCommand(checkCmd, "statefulsets", CheckStatefulSets);
}

void CheckStatefulSets(common::CheckDataContainer& container) {
  WalkNamespaces(container, "StatefulSets", kube::NamespacedList::StatefulSets,
                 [&](const std::string& ns, icinga2::CheckReport& checkReport) {
                   CheckStatefulSetsForNamespace(container, ns, checkReport);
                 });
}

void CheckStatefulSetsForNamespace(common::CheckDataContainer& container, const std::string& ns,
                                   icinga2::CheckReport& checkReport) {
  // An object without spec.replicas wants the API's default of one.
  constexpr ReplicaCountRule rule{.lineType = "StatefulSet", .desiredFirst = false, .mismatchCanWarn = true};
  // The actual count is readyReplicas, not availableReplicas as for ReplicaSets. A missing
  // spec.replicas becomes 1, but an explicit 0 is kept and means none are wanted.
  for (const auto& object : container.Client->ListStatefulSets(ns))
    AddReplicaCountLine(checkReport, rule, object.name, ns, object.specReplicas.value_or(1), object.readyReplicas,
                        container.IncludeOk);
}

}  // namespace commands
