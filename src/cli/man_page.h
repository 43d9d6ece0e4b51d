#pragma once
// The manual page of a command tree, in roff with the man macros. NAME, SYNOPSIS, COMMANDS and
// OPTIONS come from the tree itself (the descriptions and option rows that help prints), so the
// page cannot drift from the program; the other sections come from a hand-written source.
#include <string>
#include <vector>

#include "cli/man_source.h"

namespace cli {

class Command;

struct ManPageInfo {
  std::string section = "1";
  std::string date;    // "2025-05-01"
  std::string source;  // the program and its version, "orvasse 1.4.0"
  std::string manual = "User Commands";
};

// The page for root and every visible command under it. source must hold the four generated
// sections, where they are to stand, empty but for COMMANDS: its items ("- `check pods`")
// add a text to the command of that path. Throws support::Error when a generated section holds
// other text, one is missing, an item names no command, or a command has neither a description
// nor an item.
std::string ManPage(const Command& root, const std::vector<ManSection>& source, const ManPageInfo& info);

}  // namespace cli
