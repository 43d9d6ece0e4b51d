#pragma once
// Reads monitoring-plugin performance data back: 'label'=value[UOM];warn;crit;min;max, items
// separated by spaces, labels in single quotes when they hold spaces ('' for a quote).
#include <string>
#include <string_view>
#include <vector>

namespace e2e {

struct PerfdataValue {
  std::string label;
  double value = 0;
  std::string unit;
  std::string warning, critical, min, max;
};

// Throws std::runtime_error naming the item that does not read as the format says.
std::vector<PerfdataValue> ReadPerfdata(std::string_view text);

// The item labelled label; throws when there is none.
const PerfdataValue& PerfdataItem(const std::vector<PerfdataValue>& items, const std::string& label);

// The plugin text split as Icinga 2 splits it, at the first "|" of the first line: {the text
// with what stood before the "|" (its space included) and the later lines, the performance data}.
std::pair<std::string, std::string> SplitPluginOutput(const std::string& out);

}  // namespace e2e
