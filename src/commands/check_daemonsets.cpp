/*
 * Compares the desired and available pod counts of each DaemonSet. CheckDaemonSets leaves the walk
 * over the namespaces to WalkNamespaces, which calls back with a namespace and the report to fill.
 * CheckDaemonSetsForNamespace lists the objects there and passes both counts to
 * AddReplicaCountLine.
 */
#include "commands/check_daemonsets.h"

#include "cli/command.h"
#include "commands/check_command.h"
#include "commands/namespaced_walk.h"
#include "commands/replica_count_walk.h"
#include "common/check_data_container.h"
#include "icinga2/report_check.h"
#include "kube/api/client.h"

namespace commands {

void RegisterCheckDaemonSetsCmd(cli::Command& checkCmd) { AddCheckCommand(checkCmd, "daemonsets", CheckDaemonSets); }

void CheckDaemonSets(common::CheckDataContainer& container) {
  // The list kind named here belongs with the ListDaemonSets call in the callback; change the two
  // together.
  WalkNamespaces(container, "DaemonSets", kube::NamespacedList::DaemonSets,
                 [&](const std::string& ns, icinga2::CheckReport& checkReport) {
                   CheckDaemonSetsForNamespace(container, ns, checkReport);
                 });
}

void CheckDaemonSetsForNamespace(common::CheckDataContainer& container, const std::string& ns,
                                 icinga2::CheckReport& checkReport) {
  constexpr ReplicaCountRule rule{.lineType = "DaemonSet", .desiredFirst = true, .mismatchCanWarn = false};
  for (const auto& object : container.Client->ListDaemonSets(ns))
    AddReplicaCountLine(checkReport, rule, object.name, ns, object.desiredNumberScheduled, object.numberAvailable,
                        container.IncludeOk);
}

}  // namespace commands
