/*
 * Builds the plugin text of one reported object and lets its summary grow at either end, with a
 * space put between the parts only when there is already some text.
 */
#include "icinga2/report_subject.h"

#include "icinga2/plugin_text.h"
#include "support/printf.h"

namespace icinga2 {

std::string SubjectReport::FormatForStdout() const {
  std::string displayName = Namespace.empty() ? Name : Namespace + "/" + Name;
  std::string text = support::Sprintf("> %s %s is %s. %s", Type.c_str(), displayName.c_str(),
                                      StatusToString(IC2Status).c_str(), Summary.c_str());
  size_t start = 0;
  while (start <= Description.size()) {
    size_t end = Description.find('\n', start);
    if (end == std::string::npos) end = Description.size();
    // Blank lines get no bullet: "a\n\nb" yields just "- a" and "- b".
    if (end > start) {
      text += "\n  - ";
      text.append(Description, start, end - start);
    }
    // After the last line this is one past the size, which ends the loop.
    start = end + 1;
  }
  return PluginText(text);
}

void SubjectReport::AppendToSummary(const std::string& text) {
  Summary = Summary.empty() ? text : Summary + " " + text;
}

void SubjectReport::PrependToSummary(const std::string& text) {
  Summary = Summary.empty() ? text : text + " " + Summary;
}

}  // namespace icinga2
