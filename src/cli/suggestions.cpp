/*
 * Picks the subcommand names that resemble a mistyped word. SuggestionsFor runs two tests on each
 * available child, EditDistance and a prefix comparison, and either is enough. Both work on
 * lowercased copies, but the name is returned in its own spelling.
 */
#include "cli/suggestions.h"

#include <algorithm>
#include <numeric>

namespace cli {
namespace {

constexpr size_t kSuggestionsMinimumDistance = 2;

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower;
}

}  // namespace

size_t EditDistance(std::string_view a, std::string_view b) {
  const std::string s = Lower(a), t = Lower(b);
  // One row of the distance table at a time: row[i] is the distance of s[0, i) to t[0, j).
  std::vector<size_t> row(s.size() + 1);
  std::iota(row.begin(), row.end(), 0);
  for (size_t j = 1; j <= t.size(); ++j) {
    size_t diagonal = row[0];
    row[0] = j;
    for (size_t i = 1; i <= s.size(); ++i) {
      size_t above = row[i];
      // Here row[i - 1] already belongs to the new row, while diagonal and above are from the old
      // one. Swapped letters cost two: "pdos" against "pods" gives 2, which is still offered.
      row[i] = s[i - 1] == t[j - 1] ? diagonal : 1 + std::min({diagonal, above, row[i - 1]});
      diagonal = above;
    }
  }
  return row[s.size()];
}

std::vector<std::string> SuggestionsFor(const Command& parent, std::string_view typed) {
  std::vector<std::string> suggestions;
  const std::string lowerTyped = Lower(typed);
  for (const Command* child : parent.AvailableChildren())
    if (EditDistance(typed, child->Name()) <= kSuggestionsMinimumDistance ||
        Lower(child->Name()).starts_with(lowerTyped))
      suggestions.push_back(child->Name());
  return suggestions;
}

}  // namespace cli
