#pragma once
// One reported cluster object: a line of the plugin output.
#include <string>
#include <vector>

#include "icinga2/perfdata.h"
#include "icinga2/status.h"

namespace icinga2 {

struct SubjectReport {
  std::string Name;
  std::string Type;
  std::string Namespace;
  std::string Summary;
  std::string Description;
  Status IC2Status = STATUS_OK;
  std::vector<PerfdataItem> Perfdata;  // this object's measured values, if it has any

  // The plugin text of this object, as PluginText (icinga2/plugin_text.h).
  std::string FormatForStdout() const;
  void AppendToSummary(const std::string& text);
  void PrependToSummary(const std::string& text);
};

}  // namespace icinga2
