/*
 * Takes plugin output apart so that tests can check its numbers. SplitPluginOutput separates the
 * text from the performance data, ReadPerfdata turns that data into items, and PerfdataItem finds
 * one by its label. Parsing is strict: malformed data throws instead of being skipped, so a test
 * cannot pass on half-read output.
 */
#include "perfdata_reader.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace e2e {
namespace {

// Needs at to be inside text. Moves at past the label, and past the closing quote if there is one,
// to where "=" should stand; the caller checks that it does.
std::string ReadLabel(std::string_view text, size_t& at) {
  std::string label;
  if (text[at] != '\'') {
    while (at < text.size() && text[at] != '=') label += text[at++];
    return label;
  }
  for (++at;; ++at) {
    if (at >= text.size()) throw std::runtime_error("unterminated label in " + std::string(text));
    if (text[at] == '\'') {
      // A doubled quote is one literal quote, so 'a''b' reads as a'b; a single one ends the label.
      if (at + 1 < text.size() && text[at + 1] == '\'') {
        label += text[++at];
        continue;
      }
      ++at;
      return label;
    }
    label += text[at];
  }
}

}  // namespace

std::vector<PerfdataValue> ReadPerfdata(std::string_view text) {
  std::vector<PerfdataValue> items;
  size_t at = 0;
  while (at < text.size()) {
    if (text[at] == ' ') {
      ++at;
      continue;
    }
    PerfdataValue item;
    item.label = ReadLabel(text, at);
    if (item.label.empty() || at >= text.size() || text[at] != '=')
      throw std::runtime_error("no label=value at " + std::string(text.substr(at)));
    size_t end = text.find(' ', ++at);
    std::string rest(text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
    at = end == std::string_view::npos ? text.size() : end;
    std::vector<std::string> fields;
    // An empty field is kept, so "5;;;0" gives "5", "", "" and "0", and the minimum stays in
    // fourth place.
    for (size_t start = 0;;) {
      size_t semicolon = rest.find(';', start);
      fields.push_back(rest.substr(start, semicolon == std::string::npos ? std::string::npos : semicolon - start));
      if (semicolon == std::string::npos) break;
      start = semicolon + 1;
    }
    // Must come before the resize, which would silently drop surplus fields; missing ones become
    // empty.
    if (fields.size() > 5) throw std::runtime_error("more than five fields: " + rest);
    fields.resize(5);
    char* unit = nullptr;
    // strtod stops at the first character that is not part of the number, and what remains is the
    // unit: "12ms" leaves "ms", which is refused below.
    item.value = std::strtod(fields[0].c_str(), &unit);
    if (unit == fields[0].c_str()) throw std::runtime_error("no number in " + rest);
    item.unit = unit;
    if (!item.unit.empty() && item.unit != "s" && item.unit != "%" && item.unit != "c" && item.unit != "B")
      throw std::runtime_error("unit " + item.unit + " in " + rest);
    item.warning = fields[1];
    item.critical = fields[2];
    item.min = fields[3];
    item.max = fields[4];
    items.push_back(std::move(item));
  }
  return items;
}

// The reference points into items, so the vector must outlive it. Of several items with the same
// label, the first is returned.
const PerfdataValue& PerfdataItem(const std::vector<PerfdataValue>& items, const std::string& label) {
  for (const auto& item : items)
    if (item.label == label) return item;
  throw std::runtime_error("no performance data labelled " + label);
}

std::pair<std::string, std::string> SplitPluginOutput(const std::string& out) {
  const size_t lineEnd = std::min(out.find('\n'), out.size());
  // Only the first line is searched; a "|" further down remains part of the text.
  const size_t bar = out.substr(0, lineEnd).find('|');
  if (bar == std::string::npos) return {out, ""};
  std::string perfdata = out.substr(bar + 1, lineEnd - bar - 1);
  perfdata.erase(0, perfdata.find_first_not_of(' '));
  return {out.substr(0, bar) + out.substr(lineEnd), perfdata};
}

}  // namespace e2e
