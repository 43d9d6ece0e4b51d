#pragma once
// The report of one run: one CheckReport per check that ran.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "icinga2/report_check.h"

namespace icinga2 {

struct Report {
  Status IC2Status = STATUS_OK;
  std::string Summary;
  std::optional<std::vector<std::unique_ptr<CheckReport>>> Checks;

  void AddCheckReport(std::unique_ptr<CheckReport> check);
  // Merges statuses bottom-up: subjects into checks, checks into the report.
  void UpdateStatistics();
  // The Icinga 2 plugin text, trimmed of surrounding Unicode white space.
  std::string FormatForStdout() const;
  // The indented JSON document, without a trailing line feed.
  std::string FormatJson() const;
};

}  // namespace icinga2
