#pragma once
// The lifecycle of one command line: walk, parse, help, pre-run, required options, run, post-run.
#include <optional>
#include <string>
#include <vector>

#include "cli/command.h"

namespace cli {

// Walks args (without the program name), parses and runs the command reached. On a parse
// error, a missing required option, or a word left for a command that only groups others (an
// unknown command), it writes "Error: ..." with the usage or a hint to the error stream and
// returns the error's message; otherwise it returns nothing. Exceptions thrown by the
// commands' steps pass through untouched.
std::optional<std::string> Execute(Command& root, const std::vector<std::string>& args, Streams streams = {});

}  // namespace cli
