#pragma once
// One command parsing the words of its stretch, as pflag does: options anywhere among plain
// words, "--" ending the options, "--name=value", "-abc" groups, "-kvalue" attached values.
#include <optional>
#include <string>
#include <vector>

#include "cli/command.h"

namespace cli {

struct ParsedWords {
  std::vector<std::string> positional;  // the plain words, in order
  bool sawTerminator = false;           // a "--" ended the options
  std::optional<std::string> error;     // the message of the first word that failed
};

// Sets the options the command knows (its own and inherited ones) from words.
ParsedWords ParseWords(Command& command, const std::vector<std::string>& words);

}  // namespace cli
