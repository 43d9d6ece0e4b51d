#pragma once
// Performance data of monitoring plugins: 'label'=value[UOM];warn;crit;min;max, items
// separated by spaces, the whole after the "|" of the output's first line.
#include <string>
#include <vector>

namespace icinga2 {

struct PerfdataItem {
  std::string label;
  std::string value;              // a number as PerfdataNumber writes it
  std::string unit;               // "", "s", "%", ...
  std::string warning, critical;  // ranges in the plugin format ("80", "21:"); empty for none
  std::string min, max;
};

// A number without exponent and without trailing zeros: 3, 0.25, 86400.
std::string PerfdataNumber(double value);

// The label, in single quotes when it holds a space, "=" or a quote (a quote inside doubled).
std::string PerfdataLabel(const std::string& label);

// The items, each as 'label'=value[UOM];warn;crit;min;max with empty trailing fields left out.
std::string FormatPerfdata(const std::vector<PerfdataItem>& items);

}  // namespace icinga2
