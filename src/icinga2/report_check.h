#pragma once
// The findings of one check.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "icinga2/report_subject.h"

namespace icinga2 {

struct CheckReport {
  std::string Type;
  Status IC2Status = STATUS_OK;
  std::string Summary;
  // Absent (rendered as null) until the first append; never empty once present.
  std::optional<std::vector<std::unique_ptr<SubjectReport>>> Subjects;

  // What the judgement saw, whether or not the lines are shown: objects examined, lines by
  // status, the subjects' measured values.
  int64_t Examined = 0;
  std::array<int64_t, 4> LinesByStatus{};
  std::vector<PerfdataItem> SubjectPerfdata;

  void AddSubjectReport(std::unique_ptr<SubjectReport> subject);
  void AddSubjectReport(SubjectReport subject);
  // One examined object and its line if it has one: counted, its values kept, the line
  // added unless it is OK and OK lines are not shown.
  void AddJudged(std::optional<SubjectReport> line, bool includeOk);
  // The counts, then the subjects' values.
  std::vector<PerfdataItem> Perfdata() const;
  // Folds each subject's status into this report's status.
  void UpdateStatistics();
  std::string FormatForStdout() const;
};

}  // namespace icinga2
