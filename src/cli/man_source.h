#pragma once
// The hand-written part of a manual page, in a small subset of Markdown:
//
//   # title                a title line, left out (the page's title comes from the command tree)
//   ## NAME                a section
//   text lines             a paragraph; a blank line ends it
//   - `term`               a tagged paragraph: the term, then its text on the lines below,
//     text                 indented by two blanks
//   ```                    lines shown as written (example commands), up to the closing ```
//   <!-- note -->          a note for whoever edits the file, left out; on one line
//
// Inline, `code` and **words** are shown bold, *words* italic.
#include <string>
#include <string_view>
#include <vector>

namespace cli {

struct ManBlock {
  enum class Kind { Paragraph, Item, Literal };
  Kind kind = Kind::Paragraph;
  std::string term;                // Item: the term as written
  std::vector<std::string> lines;  // the text, one source line each, without indentation
};

struct ManSection {
  std::string name;  // "DESCRIPTION"
  std::vector<ManBlock> blocks;
};

// The sections in their order. Throws support::Error naming the line for text before the first
// section, an item text that is not indented, or a literal block left open.
std::vector<ManSection> ReadManSource(std::string_view text);

}  // namespace cli
