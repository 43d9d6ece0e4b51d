/*
 * Turns the conditions that Kubernetes records on Jobs into report lines. CheckJobs gives
 * WalkNamespaces a callback that lists one namespace's jobs and has them judged one by one.
 * JudgeJob runs JobConditionEntry over the conditions through CollectBadConditions: nullopt means
 * the condition is fine, while a string becomes part of a critical summary.
 */
#include "commands/check_jobs.h"

#include "cli/command.h"
#include "commands/check_command.h"
#include "commands/condition_walk.h"
#include "commands/namespaced_walk.h"
#include "common/check_data_container.h"
#include "icinga2/report_check.h"
#include "kube/api/client.h"
#include "support/printf.h"

namespace commands {
namespace {

std::optional<std::string> JobConditionEntry(const kube::Condition& condition) {
  if (condition.type == "Complete") {
    if (condition.status == "True") return std::nullopt;
    return "\n" + condition.reason;
  }
  // The good value is the opposite of Complete's: False passes, while both True and Unknown yield
  // the reason.
  if (condition.type == "Failed") {
    if (condition.status == "False") return std::nullopt;
    return condition.reason;
  }
  // Kubernetes 1.31+ writes it ahead of Complete on every Job that succeeds, and alone
  // while the Job's pods are still terminating.
  if (condition.type == "SuccessCriteriaMet" && condition.status == "True") return std::nullopt;
  // A SuccessCriteriaMet that is not True also ends up here, so its status is spelled out in the
  // text.
  return support::Sprintf("unknown condition: %s, status: %s, reason: %s", condition.type.c_str(),
                          condition.status.c_str(), condition.reason.c_str());
}

}  // namespace

void RegisterCheckJobsCmd(cli::Command& checkCmd) { AddCheckCommand(checkCmd, "jobs", CheckJobs); }

void CheckJobs(common::CheckDataContainer& container) {
  WalkNamespaces(container, "Jobs", kube::NamespacedList::Jobs,
                 [&](const std::string& ns, icinga2::CheckReport& checkReport) {
                   CheckJobsForNamespace(container, ns, checkReport);
                 });
}

void CheckJobsForNamespace(common::CheckDataContainer& container, const std::string& ns,
                           icinga2::CheckReport& checkReport) {
  for (const auto& job : container.Client->ListJobs(ns)) {
    // Passing true makes JudgeJob return a line for completed jobs as well; IncludeOk goes to
    // AddJudged separately.
    checkReport.AddJudged(JudgeJob(job, true), container.IncludeOk);
  }
}

std::optional<icinga2::SubjectReport> JudgeJob(const kube::Job& job, bool includeOk) {
  // Job lines carry no namespace.
  icinga2::SubjectReport line{.Name = job.name, .Type = "Job"};
  if (auto messages = CollectBadConditions(job.conditions, JobConditionEntry)) {
    line.Summary = support::Sprintf("Job is not complete: %s", messages->c_str());
    line.IC2Status = icinga2::STATUS_CRITICAL;
    return line;
  }
  if (!includeOk) return std::nullopt;
  line.Summary = "Job is complete.";
  return line;
}

}  // namespace commands
