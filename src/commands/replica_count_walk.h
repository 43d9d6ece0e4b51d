#pragma once
// The judgement shared by the replica-count checks: desired against observed count.
#include <cstdint>
#include <optional>
#include <string>

#include "icinga2/report_subject.h"

namespace icinga2 {
struct CheckReport;
}

namespace commands {

struct ReplicaCountRule {
  const char* lineType;  // "Deployment"
  bool desiredFirst;     // print desired/observed instead of observed/desired
  bool mismatchCanWarn;  // false: every mismatch is Critical
};

// The line for one object, or none when the counts match and OK lines are not wanted.
std::optional<icinga2::SubjectReport> JudgeReplicaCounts(const ReplicaCountRule& rule, const std::string& name,
                                                         const std::string& ns, int32_t desired, int32_t observed,
                                                         bool includeOk);

// Judges one object and appends its line, if any, to checkReport.
void AddReplicaCountLine(icinga2::CheckReport& checkReport, const ReplicaCountRule& rule, const std::string& name,
                         const std::string& ns, int32_t desired, int32_t observed, bool includeOk);

}  // namespace commands
