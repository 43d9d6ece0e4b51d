#pragma once
// The walk from the root to the command a command line names. Option words are collected
// until a plain word; a plain word that names a subcommand makes the command reached so far
// parse the collected words and hands over to the subcommand; any other plain word ends the walk.
#include <optional>
#include <string>
#include <vector>

#include "cli/command.h"

namespace cli {

struct WalkResult {
  Command* reached = nullptr;
  std::vector<std::string> stretch;  // the reached command's words, from after its name to the end
  std::optional<std::string> error;  // a parse error in the words before a subcommand
};

WalkResult Walk(Command& root, const std::vector<std::string>& args);

}  // namespace cli
