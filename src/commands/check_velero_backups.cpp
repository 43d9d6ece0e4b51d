/*
 * Judges Velero backups by phase, warning count and age. For each namespace a Velero client lists
 * the backups, and JudgeVeleroBackup sorts them into failed, finished and unfinished ones. Two
 * 24-hour limits apply: finished backups are measured from their expiry against the current time,
 * unfinished ones from their start against a threshold computed once per namespace.
 */
#include "commands/check_velero_backups.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "cli/command.h"
#include "commands/check_command.h"
#include "commands/check_velero_common.h"
#include "commands/namespaced_walk.h"
#include "common/check_data_container.h"
#include "icinga2/report_check.h"
#include "kube/api/client.h"
#include "support/printf.h"
#include "support/timestamp_format.h"

namespace commands {
namespace {

// Phases of a backup still on its way. Velero 1.12+ passes every CSI-snapshot or data-mover
// backup through the plugin-operation and finalizing phases, where one can stay stuck for
// days; 1.18 queues backups before they start.
constexpr std::array<std::string_view, 8> kUnfinishedPhases = {"InProgress",
                                                               "New",
                                                               "WaitingForPluginOperations",
                                                               "WaitingForPluginOperationsPartiallyFailed",
                                                               "Finalizing",
                                                               "FinalizingPartiallyFailed",
                                                               "Queued",
                                                               "ReadyToStart"};

// The match is exact and case-sensitive; a phase missing from the table makes JudgeVeleroBackup
// return no line.
bool IsUnfinished(const std::string& phase) {
  return std::ranges::find(kUnfinishedPhases, phase) != kUnfinishedPhases.end();
}

}  // namespace

void RegisterCheckVeleroBackupsCmd(cli::Command& checkCmd) {
  AddCheckCommand(checkCmd, "velerobackups", CheckVeleroBackups);
}

void CheckVeleroBackups(common::CheckDataContainer& container) {
  WalkNamespaces(container, "VeleroBackups", kube::NamespacedList::VeleroBackups,
                 [&](const std::string& ns, icinga2::CheckReport& checkReport) {
                   CheckVeleroBackupsForNamespace(container, ns, checkReport);
                 });
}

void CheckVeleroBackupsForNamespace(common::CheckDataContainer& container, const std::string& ns,
                                    icinga2::CheckReport& checkReport) {
  auto client = newVeleroClientSet(container);
  auto backups = client->ListBackups(ns);
  // Computed after the listing, so time spent waiting for the API does not make the threshold
  // older.
  auto startThreshold = support::AddSeconds(support::Now(), -kVeleroWindowSeconds);
  for (const auto& backup : backups) {
    checkReport.AddJudged(JudgeVeleroBackup(backup, ns, support::Now(), startThreshold, true), container.IncludeOk);
  }
}

std::optional<icinga2::SubjectReport> JudgeVeleroBackup(const kube::VeleroBackup& backup, const std::string& ns,
                                                        support::Timestamp now, support::Timestamp startThreshold,
                                                        bool includeOk) {
  icinga2::SubjectReport line{.Name = backup.name, .Type = "VeleroBackup", .Namespace = ns};
  // Points into backup.phase, so it is valid only while the backup is unchanged.
  const char* phase = backup.phase.c_str();
  if (backup.phase == "PartiallyFailed" || backup.phase == "Failed" || backup.phase == "FailedValidation") {
    line.IC2Status = icinga2::STATUS_CRITICAL;
    line.Summary =
        support::Sprintf("Phase=%s. Backup has failed with %lld errors", phase, static_cast<long long>(backup.errors));
    return line;
  }
  // Tested before the expiry branch, so a completed backup that has warnings and is also long
  // expired reports the warnings.
  if (backup.phase == "Completed" && backup.warnings > 0) {
    line.IC2Status = icinga2::STATUS_WARNING;
    line.Summary = support::Sprintf("Phase=%s. Backup has completed with %lld warnings", phase,
                                    static_cast<long long>(backup.warnings));
    return line;
  }
  // A completed backup gets this far only with no warnings; Deleting comes here whatever its
  // warning count.
  if (backup.phase == "Completed" || backup.phase == "Deleting") {
    // Without an expiry time the backup cannot be stale.
    if (backup.expiration && support::AddSeconds(*backup.expiration, kVeleroWindowSeconds) < now) {
      // The comparison is strict: a backup that expired at 10:00:00 yesterday is still fine at
      // 10:00:00 today and warns from just after that.
      line.IC2Status = icinga2::STATUS_WARNING;
      line.Summary = support::Sprintf("Phase=%s. Backup was supposed to expire more than 24 hours ago, expired at: %s",
                                      phase, support::FormatDefaultTimestamp(*backup.expiration).c_str());
      return line;
    }
    // This is the only place where includeOk matters; a backup in its normal course produces no
    // line in the branches below, even when OK lines are wanted.
    if (!includeOk) return std::nullopt;
    line.Summary = support::Sprintf("Phase=%s. Backup has completed", phase);
    return line;
  }
  if (IsUnfinished(backup.phase)) {
    // A backup not started yet has no start time and is not judged.
    if (!backup.startTimestamp || !(*backup.startTimestamp < startThreshold)) return std::nullopt;
    // Only a warning, since the backup may still finish; a start exactly at the threshold is not
    // yet late.
    line.IC2Status = icinga2::STATUS_WARNING;
    line.Summary = support::Sprintf("Phase=%s. Backup has started more than 24 hours ago, started at: %s", phase,
                                    support::FormatDefaultTimestamp(*backup.startTimestamp).c_str());
    return line;
  }
  // Phases that no branch knows, including an empty one, are left out of the report.
  return std::nullopt;
}

}  // namespace commands
