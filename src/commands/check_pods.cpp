/*
 * Judges pods by their phase alone, one namespace at a time. WalkNamespaces calls back with a
 * namespace and the report to fill, and each pod listed there goes through JudgePod to AddJudged.
 */
#include "commands/check_pods.h"

#include "cli/command.h"
#include "commands/check_command.h"
#include "commands/namespaced_walk.h"
#include "common/check_data_container.h"
#include "icinga2/report_check.h"
#include "kube/api/client.h"
#include "support/printf.h"

namespace commands {

void RegisterCheckPodsCmd(cli::Command& checkCmd) { AddCheckCommand(checkCmd, "pods", CheckPods); }

void CheckPods(common::CheckDataContainer& container) {
  WalkNamespaces(container, "Pods", kube::NamespacedList::Pods,
                 [&](const std::string& ns, icinga2::CheckReport& checkReport) {
                   CheckPodsForNamespace(container, ns, checkReport);
                 });
}

void CheckPodsForNamespace(common::CheckDataContainer& container, const std::string& ns,
                           icinga2::CheckReport& checkReport) {
  for (const auto& pod : container.Client->ListPods(ns)) {
    checkReport.AddJudged(JudgePod(pod, ns, true), container.IncludeOk);
  }
}

std::optional<icinga2::SubjectReport> JudgePod(const kube::Pod& pod, const std::string& ns, bool includeOk) {
  icinga2::SubjectReport line{.Name = pod.name, .Type = "Pod", .Namespace = ns};
  // Succeeded is as good as Running because a pod that ran to its end, such as a Job's, stays
  // listed in that phase.
  if (pod.phase == "Running" || pod.phase == "Succeeded") {
    if (!includeOk) return std::nullopt;
    line.Summary = support::Sprintf("Status is %s", pod.phase.c_str());
    line.IC2Status = icinga2::STATUS_OK;
    return line;
  }
  // Pending, Failed and Unknown all land here as critical. With an empty reason the text simply
  // ends after "reason: ".
  line.Summary = support::Sprintf("Status is %s, reason: %s", pod.phase.c_str(), pod.reason.c_str());
  line.IC2Status = icinga2::STATUS_CRITICAL;
  return line;
}

}  // namespace commands
