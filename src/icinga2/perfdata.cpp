/*
 * Writes performance data items as plugin text, with numbers kept short and labels quoted only
 * when they need it.
 */
#include "icinga2/perfdata.h"

#include "support/number_format.h"

namespace icinga2 {

std::string PerfdataNumber(double value) {
  std::string text = support::FormatFixed(value, 3);
  // Without a decimal point, trailing zeros would be significant digits and must stay.
  if (text.find('.') != std::string::npos) {
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
  }
  // A tiny negative such as -0.0004 rounds to "-0.000" and is stripped to "-0".
  return text == "-0" ? "0" : text;
}

std::string PerfdataLabel(const std::string& label) {
  if (label.find_first_of(" ='") == std::string::npos) return label;
  std::string quoted = "'";
  for (char c : label) {
    if (c == '\'') quoted += '\'';
    quoted += c;
  }
  return quoted + "'";
}

std::string FormatPerfdata(const std::vector<PerfdataItem>& items) {
  std::string text;
  for (const auto& item : items) {
    if (!text.empty()) text += ' ';
    std::string fields[] = {item.value + item.unit, item.warning, item.critical, item.min, item.max};
    // Only trailing empty fields are dropped; inner ones keep their semicolons, because position
    // gives them meaning. Value 3 with only min "0" gives "ok=3;;;0".
    size_t used = 5;
    while (used > 1 && fields[used - 1].empty()) --used;
    text += PerfdataLabel(item.label) + "=" + fields[0];
    for (size_t i = 1; i < used; ++i) text += ";" + fields[i];
  }
  return text;
}

}  // namespace icinga2
