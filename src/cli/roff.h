#pragma once
// Text written into a roff (man macro) document: escapes, code and inline markup.
#include <string>
#include <string_view>

namespace cli {

// Plain text for a text line: backslashes escaped, characters beyond ASCII as \[uXXXX].
std::string RoffText(std::string_view text);
// Text a reader copies (commands, options, paths): as RoffText, '-' as the ASCII minus, and no
// word hyphenated.
std::string RoffCode(std::string_view text);
// Prose with `code` (bold, as RoffCode), **strong** (bold) and *emphasis* (italic) marked as in
// Markdown.
std::string RoffInline(std::string_view markdown);
// A text line that roff does not take for a request: a leading '.' or '\'' is guarded.
std::string RoffLine(std::string text);
// Escaped text as text lines of at most 80 bytes where its words allow, each guarded as by
// RoffLine and ended by a line feed; roff fills them into one paragraph.
std::string RoffWrapped(std::string_view roff);

}  // namespace cli
