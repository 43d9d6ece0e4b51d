// The walk of orvasse's command tree over any words (one a line), each reached command parsing
// its words, and the help and usage texts that follow; nothing is run.
#include <cstdint>

#include "cli/builtin_commands.h"
#include "cli/command.h"
#include "cli/help.h"
#include "cli/parse.h"
#include "cli/walk.h"
#include "commands/root.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> args = fuzz::Split(fuzz::Text(data, size), '\n');
  if (args.size() > 64) return -1;  // a command line of more words tells nothing new
  auto root = commands::NewRootCmd();
  cli::AddBuiltinCommands(*root);
  cli::WalkResult walk = cli::Walk(*root, args);
  if (walk.error) return 0;
  cli::ParsedWords parsed = cli::ParseWords(*walk.reached, walk.stretch);
  if (parsed.error) {
    cli::UsageText(*walk.reached);
  } else {
    cli::HelpText(*walk.reached);
  }
  return 0;
}
