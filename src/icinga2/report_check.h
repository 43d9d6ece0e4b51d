#pragma once
// The findings of one check.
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

  void AddSubjectReport(std::unique_ptr<SubjectReport> subject);
  void AddSubjectReport(SubjectReport subject);
  // Folds each subject's status into this report's status.
  void UpdateStatistics();
  std::string FormatForStdout() const;
};

}  // namespace icinga2
