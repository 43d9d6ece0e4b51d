/*
 * Compares the desired and observed replica counts of one object and words the result as a report
 * line, with the rule setting the order of the numbers and the severity of a mismatch.
 */
#include "commands/replica_count_walk.h"

#include "icinga2/report_check.h"
#include "icinga2/status.h"
#include "support/printf.h"

namespace commands {

std::optional<icinga2::SubjectReport> JudgeReplicaCounts(const ReplicaCountRule& rule, const std::string& name,
                                                         const std::string& ns, int32_t desired, int32_t observed,
                                                         bool includeOk) {
  icinga2::SubjectReport line{.Name = name, .Type = rule.lineType, .Namespace = ns};
  // Affects the printed order only: 3 desired and 2 observed reads "3/2" with desiredFirst and
  // "2/3" without.
  int32_t first = rule.desiredFirst ? desired : observed;
  int32_t second = rule.desiredFirst ? observed : desired;
  // Equality is the whole test, so an object scaled to zero with none observed is OK.
  if (observed == desired) {
    if (!includeOk) return std::nullopt;
    line.Summary = support::Sprintf("Current replicas: %d/%d", first, second);
    line.IC2Status = icinga2::STATUS_OK;
    return line;
  }
  line.Summary = support::Sprintf("Currently missing replicas: %d/%d", first, second);
  line.IC2Status =
      rule.mismatchCanWarn ? icinga2::StatusForReplicaMismatch(observed, desired) : icinga2::STATUS_CRITICAL;
  return line;
}

void AddReplicaCountLine(icinga2::CheckReport& checkReport, const ReplicaCountRule& rule, const std::string& name,
                         const std::string& ns, int32_t desired, int32_t observed, bool includeOk) {
  // Passing true means a line always comes back, so matching objects reach AddJudged too, and
  // includeOk is applied there.
  checkReport.AddJudged(JudgeReplicaCounts(rule, name, ns, desired, observed, true), includeOk);
}

}  // namespace commands
