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
  // Every check's performance data, in check order.
  std::vector<PerfdataItem> Perfdata() const;
  // The Icinga 2 plugin text, trimmed of surrounding Unicode white space; with perfdata,
  // the performance data follows "|" on the first line, where Icinga 2 reads all of it.
  std::string FormatForStdout(bool withPerfdata = false) const;
  // The indented JSON document, without a trailing line feed; with perfdata it ends with a
  // "Perfdata" member holding the same text.
  std::string FormatJson(bool withPerfdata = false) const;
};

}  // namespace icinga2
