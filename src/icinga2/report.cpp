#include "icinga2/report.h"

#include "support/json_writer.h"
#include "support/printf.h"
#include "support/unicode_space.h"

namespace icinga2 {

void Report::AddCheckReport(std::unique_ptr<CheckReport> check) {
  if (!Checks) Checks.emplace();
  Checks->push_back(std::move(check));
}

void Report::UpdateStatistics() {
  if (!Checks) return;
  for (const auto& check : *Checks) {
    check->UpdateStatistics();
    IC2Status = CombineReportStatus(IC2Status, check->IC2Status);
  }
}

std::string Report::FormatForStdout() const {
  std::string text;
  if (Checks && Checks->size() >= 2)
    text = support::Sprintf("Summary status is: %s", StatusToString(IC2Status).c_str());
  if (Checks) {
    for (const auto& check : *Checks) {
      text += '\n';
      text += check->FormatForStdout();
    }
  }
  return std::string(support::TrimUnicodeSpace(text));
}

std::string Report::FormatJson() const {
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
  json.EndObject();
  return json.Take();
}

}  // namespace icinga2
