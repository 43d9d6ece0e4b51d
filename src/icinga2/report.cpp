/*
 * Collects the reports of the checks and renders them as plugin text or as JSON. UpdateStatistics
 * has to run once the checks are filled and before formatting, since both formatters only print
 * the statuses they find. Performance data is gathered from the checks on demand and passes
 * through the same formatter for either output.
 */
#include "icinga2/report.h"

#include <algorithm>

#include "support/json_writer.h"
#include "support/printf.h"
#include "support/unicode_space.h"

namespace icinga2 {

void Report::AddCheckReport(std::unique_ptr<CheckReport> check) {
  // The list is created on first use, so a report without checks stays distinct from one with an
  // empty list: JSON shows null for the former and [] for the latter.
  if (!Checks) Checks.emplace();
  Checks->push_back(std::move(check));
}

void Report::UpdateStatistics() {
  if (!Checks) return;
  for (const auto& check : *Checks) {
    // Each check must settle its own status first, because the next line folds that result into
    // the report's.
    check->UpdateStatistics();
    IC2Status = CombineReportStatus(IC2Status, check->IC2Status);
  }
}

std::vector<PerfdataItem> Report::Perfdata() const {
  std::vector<PerfdataItem> items;
  if (!Checks) return items;
  for (const auto& check : *Checks) {
    auto checkItems = check->Perfdata();
    items.insert(items.end(), std::make_move_iterator(checkItems.begin()), std::make_move_iterator(checkItems.end()));
  }
  return items;
}

std::string Report::FormatForStdout(bool withPerfdata) const {
  std::string text;
  // The overall line appears only from two checks on; with one, it would repeat that check's own
  // heading.
  if (Checks && Checks->size() >= 2)
    text = support::Sprintf("Summary status is: %s", StatusToString(IC2Status).c_str());
  if (Checks) {
    for (const auto& check : *Checks) {
      text += '\n';
      text += check->FormatForStdout();
    }
  }
  // Each check is preceded by a line feed, so without a summary line the text starts with an empty
  // line, which trimming removes. It also ensures that the first line feed found below ends a line
  // with content, behind which the performance data can go.
  std::string trimmed(support::TrimUnicodeSpace(text));
  if (!withPerfdata) return trimmed;
  // Lines carry no "|" of their own (PluginText), so this one starts the performance data.
  return trimmed.insert(std::min(trimmed.find('\n'), trimmed.size()), " | " + FormatPerfdata(Perfdata()));
}

std::string Report::FormatJson(bool withPerfdata) const {
  support::JsonWriter json;
  json.BeginObject();
  json.Key("IC2Status").Int(IC2Status);
  json.Key("Summary").String(Summary);
  json.Key("Checks");
  if (!Checks) {
    json.Null();
  } else {
    json.BeginArray();
    for (const auto& check : *Checks) {
      json.BeginObject();
      json.Key("Type").String(check->Type);
      json.Key("IC2Status").Int(check->IC2Status);
      json.Key("Summary").String(check->Summary);
      json.Key("Subjects");
      // As with Checks, a missing subject list is written as null and not as an empty array.
      if (!check->Subjects) {
        json.Null();
      } else {
        json.BeginArray();
        for (const auto& subject : *check->Subjects) {
          json.BeginObject();
          json.Key("Name").String(subject->Name);
          json.Key("Type").String(subject->Type);
          json.Key("Namespace").String(subject->Namespace);
          json.Key("Summary").String(subject->Summary);
          json.Key("Description").String(subject->Description);
          json.Key("IC2Status").Int(subject->IC2Status);
          json.EndObject();
        }
        json.EndArray();
      }
      json.EndObject();
    }
    json.EndArray();
  }
  // Written as a member of the outermost object, after Checks, so the other members are the same
  // with or without it.
  if (withPerfdata) json.Key("Perfdata").String(FormatPerfdata(Perfdata()));
  json.EndObject();
  return json.Take();
}

}  // namespace icinga2
