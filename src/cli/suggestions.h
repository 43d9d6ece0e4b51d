#pragma once
// The commands a mistyped word may have meant, found as the usual Go parsers find them: a
// Levenshtein distance of at most two, or a name that begins with the word, case ignored.
#include <string>
#include <string_view>
#include <vector>

#include "cli/command.h"

namespace cli {

// The edit distance between a and b, ASCII letters compared without case.
size_t EditDistance(std::string_view a, std::string_view b);

// The names of the subcommands of parent that typed may have meant, sorted; hidden and
// unavailable commands are never offered.
std::vector<std::string> SuggestionsFor(const Command& parent, std::string_view typed);

}  // namespace cli
