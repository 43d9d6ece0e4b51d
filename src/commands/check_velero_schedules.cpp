/*
 * Checks that Velero schedules have produced a backup within the last 24 hours. For each namespace
 * a Velero client lists the schedules and one threshold, now minus the window, is set for all of
 * them. JudgeVeleroSchedule derives both the verdict and the age figure from that threshold, so it
 * needs no clock of its own.
 */
#include "commands/check_velero_schedules.h"

#include "cli/command.h"
#include "commands/check_command.h"
#include "commands/check_velero_common.h"
#include "commands/namespaced_walk.h"
#include "common/check_data_container.h"
#include "icinga2/perfdata.h"
#include "icinga2/report_check.h"
#include "kube/api/client.h"
#include "support/printf.h"
#include "support/timestamp_format.h"

namespace commands {

void RegisterCheckVeleroSchedulesCmd(cli::Command& checkCmd) {
  AddCheckCommand(checkCmd, "veleroschedules", CheckVeleroSchedules);
}

void CheckVeleroSchedules(common::CheckDataContainer& container) {
  WalkNamespaces(container, "VeleroSchedules", kube::NamespacedList::VeleroSchedules,
                 [&](const std::string& ns, icinga2::CheckReport& checkReport) {
                   CheckVeleroSchedulesForNamespace(container, ns, checkReport);
                 });
}

void CheckVeleroSchedulesForNamespace(common::CheckDataContainer& container, const std::string& ns,
                                      icinga2::CheckReport& checkReport) {
  auto client = newVeleroClientSet(container);
  auto schedules = client->ListSchedules(ns);
  auto threshold = support::AddSeconds(support::Now(), -kVeleroWindowSeconds);
  for (const auto& schedule : schedules) {
    checkReport.AddJudged(JudgeVeleroSchedule(schedule, ns, threshold, true), container.IncludeOk);
  }
}

std::optional<icinga2::SubjectReport> JudgeVeleroSchedule(const kube::VeleroSchedule& schedule, const std::string& ns,
                                                          support::Timestamp threshold, bool includeOk) {
  icinga2::SubjectReport line{.Name = schedule.name, .Type = "VeleroSchedule", .Namespace = ns};
  // Returning here also guards the dereferences of lastBackup below; such a line carries no
  // performance data.
  if (!schedule.lastBackup) {
    line.IC2Status = icinga2::STATUS_UNKNOWN;
    line.Summary = "Schedule does not have a LastBackup";
    return line;
  }
  std::string lastBackup = support::FormatDefaultTimestamp(*schedule.lastBackup);
  // threshold is 24 hours before now.
  const double age = static_cast<double>(threshold.unixSeconds - schedule.lastBackup->unixSeconds) +
                     (threshold.nanos - schedule.lastBackup->nanos) / 1e9 + static_cast<double>(kVeleroWindowSeconds);
  // The window added back turns the distance from the threshold into an age. For a backup one hour
  // old, threshold minus lastBackup is -82800 s, and adding 86400 gives 3600. The figure is
  // attached before the verdict, so late and punctual schedules both carry it.
  line.Perfdata.push_back({.label = ns + "/" + schedule.name + " age",
                           .value = icinga2::PerfdataNumber(age),
                           .unit = "s",
                           .critical = std::to_string(kVeleroWindowSeconds),
                           .min = "0"});
  // Strictly older than the threshold: an age of exactly 86400 s still passes.
  if (*schedule.lastBackup < threshold) {
    line.IC2Status = icinga2::STATUS_CRITICAL;
    line.Summary = support::Sprintf("Schedule was not executed in the last 24 hours, last excution was at: %s",
                                    lastBackup.c_str());
    return line;
  }
  if (!includeOk) return std::nullopt;
  // IC2Status is not set on this path, so the line keeps the status a new SubjectReport starts
  // with.
  line.Summary =
      support::Sprintf("Schedule was executed within the last 24 hours, last excution was at: %s", lastBackup.c_str());
  return line;
}

}  // namespace commands
