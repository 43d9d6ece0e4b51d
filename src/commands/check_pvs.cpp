/*
 * Judges PersistentVolumes by phase and names the claim that holds each one. Volumes are
 * cluster-wide, so CheckPVs lists them once and applies the namespace selection through their
 * claim's namespace. JudgePV then turns the phase into a status and builds the line.
 */
#include "commands/check_pvs.h"

#include "cli/command.h"
#include "commands/check_command.h"
#include "common/check_data_container.h"
#include "icinga2/report.h"
#include "kube/api/client.h"
#include "support/printf.h"

namespace commands {
namespace {

icinga2::Status StatusForVolumePhase(const std::string& phase) {
  if (phase == "Bound" || phase == "Available") return icinga2::STATUS_OK;
  if (phase == "Released" || phase == "Pending") return icinga2::STATUS_WARNING;
  if (phase == "Failed") return icinga2::STATUS_CRITICAL;
  // An unlisted or empty phase counts as unknown, so JudgePV returns a line for it even when
  // includeOk is false.
  return icinga2::STATUS_UNKNOWN;
}

}  // namespace

void RegisterCheckPVsCmd(cli::Command& checkCmd) { AddCheckCommand(checkCmd, "pvs", CheckPVs); }

void CheckPVs(common::CheckDataContainer& container) {
  auto checkReport = NewCheckReport("PVs");
  // Must come before the loop, which filters by container.Namespaces.
  container.ReadNamedNamespaces(*checkReport);
  for (const auto& volume : container.Client->ListPersistentVolumes()) {
    // A volume without a claim is tested with an empty namespace name.
    if (!container.Namespaces.IncludesClaimIn(volume.claimRef ? volume.claimRef->namespace_ : "")) continue;
    checkReport->AddJudged(JudgePV(volume, true), container.IncludeOk);
  }
  container.GetReport().AddCheckReport(std::move(checkReport));
}

std::optional<icinga2::SubjectReport> JudgePV(const kube::PersistentVolume& volume, bool includeOk) {
  icinga2::Status status = StatusForVolumePhase(volume.phase);
  if (status == icinga2::STATUS_OK && !includeOk) return std::nullopt;
  std::string claim = "none";
  // A reference without a name still shows "none"; claim data in namespace shop shows "shop/data".
  if (volume.claimRef && !volume.claimRef->name.empty())
    claim = support::Sprintf("%s/%s", volume.claimRef->namespace_.c_str(), volume.claimRef->name.c_str());
  return icinga2::SubjectReport{
      .Name = volume.name,
      .Type = "PV",
      .Summary = support::Sprintf("Volume is %s. Claimed by %s. %s", volume.phase.c_str(), claim.c_str(),
                                  volume.message.c_str()),
      .IC2Status = status,
  };
}

}  // namespace commands
