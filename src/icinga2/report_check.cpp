#include "icinga2/report_check.h"

#include "support/printf.h"

namespace icinga2 {

void CheckReport::AddSubjectReport(std::unique_ptr<SubjectReport> subject) {
  if (!Subjects) Subjects.emplace();
  Subjects->push_back(std::move(subject));
}

void CheckReport::AddSubjectReport(SubjectReport subject) {
  AddSubjectReport(std::make_unique<SubjectReport>(std::move(subject)));
}

void CheckReport::UpdateStatistics() {
  if (!Subjects) return;
  for (const auto& subject : *Subjects) IC2Status = CombineReportStatus(IC2Status, subject->IC2Status);
}

std::string CheckReport::FormatForStdout() const {
  std::string text = support::Sprintf("%s is %s", Type.c_str(), StatusToString(IC2Status).c_str());
  if (!Subjects) return text;
  for (bool problems : {true, false}) {
    for (const auto& subject : *Subjects) {
      if ((subject->IC2Status != STATUS_OK) != problems) continue;
      text += '\n';
      text += subject->FormatForStdout();
    }
  }
  return text;
}

}  // namespace icinga2
