/*
 * Reads the hand-written source line by line into sections and their blocks. Lines cuts the text
 * into views, and ReadManSource tests each line for its kind in a fixed order, then adds a block
 * to the last section or a line to the block still open. Inline marks stay in the text as written.
 * A line that breaks the format ends the reading through Fail, which counts lines from 1.
 */
#include "cli/man_source.h"

#include "support/error.h"

namespace cli {
namespace {

constexpr std::string_view kFence = "```";
constexpr std::string_view kItemIndent = "  ";

std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    // A final newline adds no empty line: "a\n" gives one line, "a\n\nb" gives three. The views
    // point into the caller's text.
    size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  }
  return lines;
}

std::string_view TrimmedRight(std::string_view line) {
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) line.remove_suffix(1);
  return line;
}

bool IsNote(std::string_view line) { return line.starts_with("<!--") && line.ends_with("-->"); }

[[noreturn]] void Fail(size_t index, const std::string& what) {
  throw support::Error("line " + std::to_string(index + 1) + ": " + what);
}

}  // namespace

std::vector<ManSection> ReadManSource(std::string_view text) {
  std::vector<ManSection> sections;
  // It points into a vector that may move its blocks when it grows, so each push_back must be
  // followed by a new address or a null.
  ManBlock* open = nullptr;  // the paragraph or item that the next text line continues
  const std::vector<std::string_view> lines = Lines(text);
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string_view line = TrimmedRight(lines[i]);
    if (line.empty() || IsNote(line)) {
      open = nullptr;
      continue;
    }
    if (line.starts_with("# ") && sections.empty()) continue;
    if (line.starts_with("## ")) {
      sections.push_back({std::string(line.substr(3)), {}});
      open = nullptr;
      continue;
    }
    if (sections.empty()) Fail(i, "text before the first section (## NAME)");
    std::vector<ManBlock>& blocks = sections.back().blocks;
    if (line == kFence) {
      ManBlock literal{ManBlock::Kind::Literal, "", {}};
      size_t start = i;
      // Blank lines, notes and headings inside the fence are kept as text, with their indentation.
      // The loop stops on the closing fence, which the outer loop then steps over; start keeps the
      // opening line for the error.
      for (++i; i < lines.size() && TrimmedRight(lines[i]) != kFence; ++i)
        literal.lines.emplace_back(TrimmedRight(lines[i]));
      if (i == lines.size()) Fail(start, "``` block without its closing ```");
      blocks.push_back(std::move(literal));
      open = nullptr;
      continue;
    }
    if (line.starts_with("- ")) {
      blocks.push_back({ManBlock::Kind::Item, std::string(line.substr(2)), {}});
      open = &blocks.back();
      continue;
    }
    if (open != nullptr && open->kind == ManBlock::Kind::Item) {
      if (!line.starts_with(kItemIndent)) Fail(i, "the text of an item is indented by two blanks");
      // Takes off the whole indent, not just two blanks. The line is trimmed on the right and not
      // empty, so a character is always found.
      open->lines.emplace_back(line.substr(line.find_first_not_of(' ')));
      continue;
    }
    if (line.front() == ' ') Fail(i, "an indented line outside an item");
    if (open == nullptr) {
      blocks.push_back({ManBlock::Kind::Paragraph, "", {}});
      open = &blocks.back();
    }
    open->lines.emplace_back(line);
  }
  return sections;
}

}  // namespace cli
