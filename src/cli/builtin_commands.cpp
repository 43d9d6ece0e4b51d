/*
 * Builds the help command and attaches it, with the completion commands, to a root that already
 * has subcommands. A help request walks the tree down from the root, word by word, and writes the
 * help of the deepest command it reaches. The program's own commands must be attached before
 * AddBuiltinCommands runs, because a root without children is left as it is.
 */
#include "cli/builtin_commands.h"

#include <memory>

#include "cli/command.h"
#include "cli/completion_command.h"
#include "cli/help.h"
#include "support/go_quote.h"

namespace cli {
namespace {

// "help check pods" shows the help of "check pods"; a first word that names nothing is an
// unknown topic, answered with the root's usage.
void ShowHelpFor(Command& helpCmd, const std::vector<std::string>& args) {
  Command& root = helpCmd.Root();
  Command* topic = &root;
  size_t matched = 0;
  // The walk stops at the first word that names no child. "check pods" ends at pods, while "check
  // nosuch" ends at check, whose help is then shown without an error.
  while (matched < args.size()) {
    Command* next = topic->FindChild(args[matched]);
    if (next == nullptr) break;
    topic = next;
    ++matched;
  }
  // With no words at all the topic is also the root, but nothing is left unmatched, so the root's
  // help is shown instead of the error.
  if (topic == &root && matched < args.size()) {
    std::string topics;
    for (const auto& arg : args) topics += (topics.empty() ? "" : " ") + support::GoBackquote(arg);
    root.WriteErr("Unknown help topic [" + topics + "]\n" + UsageText(root));
    return;
  }
  topic->WriteOut(HelpText(*topic));
}

std::unique_ptr<Command> NewHelpCommand(const std::string& program) {
  auto helpCmd = std::make_unique<Command>("help [command]", "Help about any command",
                                           "Help provides help for any command in the application.\nSimply type " +
                                               program + " help [path to command] for full details.");
  helpCmd->Run = ShowHelpFor;
  return helpCmd;
}

}  // namespace

void AddBuiltinCommands(Command& root) {
  // A child named help marks the work as done, so a second call adds nothing. A root that brings
  // its own help command gets no completion commands either.
  if (root.Children().empty() || root.FindChild("help") != nullptr) return;
  root.AddCommand(NewHelpCommand(root.Name()));
  root.AddCommand(NewCompletionCommand(root.Name()));
  root.AddCommand(NewCompletionRequestCommand(true));
  root.AddCommand(NewCompletionRequestCommand(false));
}

}  // namespace cli
