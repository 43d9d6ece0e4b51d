#pragma once
// How the rule tables compare a judged line: its plugin text, or "-" when the rule adds none.
#include <optional>
#include <string>

#include "icinga2/report_subject.h"

namespace testing_files {

inline std::string Render(const std::optional<icinga2::SubjectReport>& line) {
  return line ? line->FormatForStdout() : "-";
}

}  // namespace testing_files
