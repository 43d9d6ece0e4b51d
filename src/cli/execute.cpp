/*
 * Runs one command line against a command tree. Execute sets the streams first, so that errors
 * found later go to them, and adds the built-in commands before the walk, so that the walk can
 * reach them. Walk gives the command reached and the words left for it, and RunReached takes both
 * through the remaining steps. A failure found on the way is written to the error stream and
 * returned as text, and the later steps are left out.
 */
#include "cli/execute.h"

#include "cli/builtin_commands.h"
#include "cli/command.h"
#include "cli/help.h"
#include "cli/parse.h"
#include "cli/suggestions.h"
#include "cli/walk.h"
#include "support/go_quote.h"

namespace cli {
namespace {

// The step of the nearest command, from command up to the root, that has one.
const Command::Action* NearestStep(const Command& command, Command::Action Command::*step) {
  // The nearest step hides those further up: a command with its own pre-run step does not get the
  // root's as well.
  for (const Command* c = &command; c != nullptr; c = c->Parent())
    if (c->*step) return &(c->*step);
  return nullptr;
}

std::optional<std::string> MissingRequiredOptions(const Command& command) {
  std::string names;
  // Goes by the changed mark, not the value, so an option given its default value counts as set.
  // With "name" and "zone" unset the message is: required flag(s) "name", "zone" not set.
  for (const Option* option : command.KnownOptions())
    if (option->required && !option->changed) names += (names.empty() ? "\"" : ", \"") + option->name + "\"";
  if (names.empty()) return std::nullopt;
  return "required flag(s) " + names + " not set";
}

std::optional<std::string> FailWithUsage(const Command& command, const std::string& message) {
  command.WriteErr("Error: " + message + "\n" + UsageText(command) + "\n");
  return message;
}

// A command that only groups others runs nothing, so a word left for it names a command that
// does not exist: an error, with the names the word may have meant.
std::optional<std::string> FailWithUnknownCommand(const Command& command, const std::string& word) {
  std::string message = "unknown command " + support::GoQuote(word) + " for " + support::GoQuote(command.CommandPath());
  std::string hint;
  for (const auto& suggestion : SuggestionsFor(command, word)) hint += "\t" + suggestion + "\n";
  if (!hint.empty()) hint = "\nDid you mean this?\n" + hint + "\n";
  command.WriteErr("Error: " + message + "\n" + hint + "Run '" + command.CommandPath() + " --help' for usage.\n");
  return message;
}

std::optional<std::string> RunReached(Command& command, const std::vector<std::string>& stretch) {
  std::vector<std::string> args = stretch;
  // Without flag parsing the words reach Run just as Walk left them, options included.
  if (!command.DisableFlagParsing) {
    ParsedWords parsed = ParseWords(command, stretch);
    if (parsed.error) return FailWithUsage(command, *parsed.error);
    args = std::move(parsed.positional);
  }
  // A request for help is tested first, so a wrong word beside it still prints the help.
  if (!command.HelpRequested() && !command.Run && !command.Children().empty() && !args.empty())
    return FailWithUnknownCommand(command, args.front());
  if (command.HelpRequested() || !command.Run) {
    command.WriteOut(HelpText(command));
    return std::nullopt;
  }
  try {
    // The pre-run step comes before the check, so an option it marks as changed counts as given.
    if (const auto* preRun = NearestStep(command, &Command::PersistentPreRun)) (*preRun)(command, args);
    if (auto missing = MissingRequiredOptions(command)) return FailWithUsage(command, *missing);
    command.Run(command, args);
  } catch (const UsageError& e) {
    return FailWithUsage(command, e.what());
  }
  // Stands outside the try block: it is reached only after Run has returned, and a UsageError
  // thrown here goes to the caller.
  if (const auto* postRun = NearestStep(command, &Command::PersistentPostRun)) (*postRun)(command, args);
  return std::nullopt;
}

}  // namespace

std::optional<std::string> Execute(Command& root, const std::vector<std::string>& args, Streams streams) {
  root.SetStreams(std::move(streams));
  AddBuiltinCommands(root);
  WalkResult walk = Walk(root, args);
  if (walk.error) {
    root.WriteErr("Error: " + *walk.error + "\nRun '" + root.CommandPath() + " --help' for usage.\n");
    return walk.error;
  }
  return RunReached(*walk.reached, walk.stretch);
}

}  // namespace cli
