/*
 * Gathers the result lines of one check, counts them by status and renders them as text. AddJudged
 * is the counting entry: it updates the totals, takes over the performance data and passes on the
 * lines worth showing. The AddSubjectReport overloads only store a line and leave the counters
 * alone.
 */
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

// Handles one examined object. Without a line it counts only as examined; an OK line is also
// counted by status, but is stored only with includeOk; other lines are always stored.
void CheckReport::AddJudged(std::optional<SubjectReport> line, bool includeOk) {
  ++Examined;
  if (!line) return;
  // The checked access throws for a status outside the table instead of writing past it.
  ++LinesByStatus.at(static_cast<size_t>(line->IC2Status));
  // Moved to the check before the line may be dropped, so hidden OK subjects still deliver their
  // figures.
  for (auto& item : line->Perfdata) SubjectPerfdata.push_back(std::move(item));
  line->Perfdata.clear();
  if (line->IC2Status != STATUS_OK || includeOk) AddSubjectReport(std::move(*line));
}

std::vector<PerfdataItem> CheckReport::Perfdata() const {
  auto count = [](const char* label, int64_t value) {
    return PerfdataItem{.label = label, .value = std::to_string(value), .min = "0"};
  };
  std::vector<PerfdataItem> items = {
      count("examined", Examined),
      count("ok", LinesByStatus[STATUS_OK]),
      count("warning", LinesByStatus[STATUS_WARNING]),
      count("critical", LinesByStatus[STATUS_CRITICAL]),
      count("unknown", LinesByStatus[STATUS_UNKNOWN]),
  };
  items.insert(items.end(), SubjectPerfdata.begin(), SubjectPerfdata.end());
  return items;
}

void CheckReport::UpdateStatistics() {
  if (!Subjects) return;
  for (const auto& subject : *Subjects) IC2Status = CombineReportStatus(IC2Status, subject->IC2Status);
}

std::string CheckReport::FormatForStdout() const {
  std::string text = support::Sprintf("%s is %s", Type.c_str(), StatusToString(IC2Status).c_str());
  if (!Subjects) return text;
  // Two passes put problems before OK lines and keep the order within each group: OK a, Critical
  // b, OK c, Unknown d come out as b, d, a, c.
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
