/*
 * Maps the phase of PersistentVolumeClaims to a monitoring status, namespace by namespace.
 * WalkNamespaces drives CheckPvcsForNamespace, which lists the claims and sends JudgePvc's
 * verdicts to the shared report.
 */
#include "commands/check_pvcs.h"

#include "cli/command.h"
#include "commands/check_command.h"
#include "commands/namespaced_walk.h"
#include "common/check_data_container.h"
#include "icinga2/report_check.h"
#include "kube/api/client.h"
#include "support/printf.h"

namespace commands {

void RegisterCheckPvcsCmd(cli::Command& checkCmd) { AddCheckCommand(checkCmd, "pvcs", CheckPvcs); }

void CheckPvcs(common::CheckDataContainer& container) {
  WalkNamespaces(container, "Pvcs", kube::NamespacedList::PersistentVolumeClaims,
                 [&](const std::string& ns, icinga2::CheckReport& checkReport) {
                   CheckPvcsForNamespace(container, ns, checkReport);
                 });
}

void CheckPvcsForNamespace(common::CheckDataContainer& container, const std::string& ns,
                           icinga2::CheckReport& checkReport) {
  for (const auto& claim : container.Client->ListPersistentVolumeClaims(ns)) {
    checkReport.AddJudged(JudgePvc(claim, ns, true), container.IncludeOk);
  }
}

std::optional<icinga2::SubjectReport> JudgePvc(const kube::PersistentVolumeClaim& claim, const std::string& ns,
                                               bool includeOk) {
  icinga2::SubjectReport line{.Name = claim.name, .Type = "PVC", .Namespace = ns};
  // A pending claim may still be bound, so it only warns; a lost one has lost its underlying
  // volume and is critical.
  if (claim.phase == "Pending") {
    line.IC2Status = icinga2::STATUS_WARNING;
  } else if (claim.phase == "Lost") {
    line.IC2Status = icinga2::STATUS_CRITICAL;
  } else if (claim.phase == "Bound") {
    // Bound is the one phase that can return without a line, so the other branches ignore
    // includeOk.
    if (!includeOk) return std::nullopt;
    line.IC2Status = icinga2::STATUS_OK;
  } else {
    // An empty or unrecognised phase is reported as unknown rather than passed over as healthy.
    line.IC2Status = icinga2::STATUS_UNKNOWN;
  }
  line.Summary = support::Sprintf("Claim is %s", claim.phase.c_str());
  return line;
}

}  // namespace commands
