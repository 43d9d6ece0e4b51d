/*
 * Works out what can stand at the cursor. Complete separates the unfinished last word from those
 * before it, walks the tree to the command they reach and parses the rest of them. Only then does
 * it choose between an option's value, option names and subcommands, because that choice depends
 * on which options were already given and whether plain words came before. FormatCompletion and
 * DirectiveNames turn the result into text for the shell and for the note.
 */
#include "cli/complete.h"

#include "cli/command.h"
#include "cli/parse.h"
#include "cli/walk.h"
#include "support/go_quote.h"
#include "support/printf.h"

namespace cli {
namespace {

// A complete option word: "--x..." or "-x...".
bool IsOptionArg(const std::string& word) {
  // "-" and "--" alone are not options: the first is too short, and the second fails both the
  // length test and the test of its second character.
  return (word.size() >= 3 && word.starts_with("--")) || (word.size() >= 2 && word[0] == '-' && word[1] != '-');
}

// The option an option word (up to any "=") names: by long name, or by the last letter of a group.
Option* OptionNamedBy(const Command& command, const std::string& word) {
  // In a group such as "-vn" the last letter decides, as it is the one that can still take the
  // next word as its value. The word must not be empty.
  if (word.starts_with("--")) return command.FindOption(word.substr(2));
  return command.FindShorthand(word.back());
}

// One option can give two candidates: the prefix "-" matches both "--name" and "-n", while "--"
// matches only the long form.
void AddOptionNames(const Option& option, const std::string& prefix, std::vector<std::string>& candidates) {
  if (std::string name = "--" + option.name; name.starts_with(prefix)) candidates.push_back(name + "\t" + option.help);
  if (std::string name = "-" + option.shorthand; !option.shorthand.empty() && name.starts_with(prefix))
    candidates.push_back(name + "\t" + option.help);
}

// Options not given yet (a repeatable one always), inherited ones first; with onlyRequired,
// just the required ones.
std::vector<std::string> OptionCandidates(const Command& command, const std::string& prefix, bool onlyRequired) {
  std::vector<std::string> candidates;
  for (const auto& options : {command.InheritedOptions(), command.LocalOptions()})
    for (const Option* option : options)
      if ((!option->changed || option->kind == Option::Kind::StringList) && (option->required || !onlyRequired))
        AddOptionNames(*option, prefix, candidates);
  return candidates;
}

// The default directive leaves the shell free to offer file names although the request failed.
Completion Failed(std::string message) { return {{}, kDirectiveDefault, std::move(message)}; }

}  // namespace

// For the words check, pods and "--na", the tree is walked with check and pods, and "--na" is what
// the candidates must begin with. No words at all counts as completing an empty one.
Completion Complete(Command& root, std::vector<std::string> words) {
  const std::string toComplete = words.empty() ? "" : words.back();
  if (!words.empty()) words.pop_back();
  WalkResult walk = Walk(root, words);
  // Must be tested before the reached command is dereferenced.
  if (walk.error) return Failed("unable to find a command for arguments: " + support::GoList(words));
  Command& command = *walk.reached;
  std::vector<std::string>& stretch = walk.stretch;
  if (command.DisableFlagParsing) return {};

  // Is the word being completed the value of an option ("--name=..." or after "--name")?
  std::string optionWord;
  bool valueWanted = false;
  bool optionWordTrimmed = false;
  // "--name=va" is split at the equals sign, and its value is wanted. "--name" without one leaves
  // optionWord empty, because the name itself is still being typed.
  if (toComplete.starts_with("-")) {
    if (size_t equals = toComplete.find('='); equals != std::string::npos) {
      optionWord = toComplete.substr(0, equals);
      valueWanted = true;
    }
  } else if (!stretch.empty() && IsOptionArg(stretch.back()) && stretch.back().find('=') == std::string::npos) {
    optionWord = stretch.back();
  }
  Option* valueOption = optionWord.empty() ? nullptr : OptionNamedBy(command, optionWord);
  // After a Bool option the next word is a plain one, so only the other kinds claim the word at
  // the cursor as their value.
  if (valueOption != nullptr && !valueWanted && valueOption->kind != Option::Kind::Bool) {
    valueWanted = true;
    optionWordTrimmed = true;
    stretch.pop_back();  // its value is still missing: parsing it would fail
  }

  ParsedWords parsed = ParseWords(command, stretch);
  if (parsed.error)
    return Failed("Error while parsing flags from args " + support::GoList(stretch) + ": " + *parsed.error);
  const bool optionsEnded = parsed.sawTerminator;  // after "--" every word is a plain one
  // If "--" came earlier, the word taken off above was no option but a plain word. It goes back so
  // that the test for plain words below counts it.
  if (optionsEnded && optionWordTrimmed) parsed.positional.push_back(optionWord);
  // The word at the cursor is not among the parsed ones, so an unknown name in "--nosuch=x" is
  // noticed only here.
  if (!optionsEnded && !optionWord.empty() && valueOption == nullptr) {
    std::string name = optionWord.starts_with("--") ? optionWord.substr(2) : optionWord.substr(optionWord.size() - 1);
    return Failed(support::Sprintf("Subcommand '%s' does not support flag '%s'", command.Name().c_str(), name.c_str()));
  }

  if (command.HelpRequested()) return {{}, kDirectiveNoFileComp};
  // No option here offers a list of values: the shell completes file names.
  if (valueWanted && !optionsEnded) return {};

  Completion completion;
  if (!optionsEnded && toComplete.starts_with("-")) {
    // Required options that are still missing come first and alone. The others are offered only
    // when no required one fits the prefix.
    completion.candidates = OptionCandidates(command, toComplete, true);
    if (completion.candidates.empty()) completion.candidates = OptionCandidates(command, toComplete, false);
    completion.directive = kDirectiveNoFileComp;
    return completion;
  }
  // A subcommand can only follow directly, so a plain word before the cursor rules them all out.
  if (parsed.positional.empty()) {
    for (const Command* child : command.AvailableChildren()) {
      if (child->Name().starts_with(toComplete))
        completion.candidates.push_back(child->Name() + "\t" + child->ShortDescription());
      // Set even if the child's name does not match, so a command with available children never
      // falls back to file names here. One without them keeps the default.
      completion.directive = kDirectiveNoFileComp;
    }
  }
  // These names start with a dash, so a plain beginning such as "po" matches none of them, while
  // an empty word brings up the required options still missing.
  for (auto& candidate : OptionCandidates(command, toComplete, true)) completion.candidates.push_back(candidate);
  return completion;
}

std::string FormatCompletion(const Completion& completion, bool withDescriptions) {
  std::string text;
  for (std::string line : completion.candidates) {
    if (!withDescriptions) line = line.substr(0, line.find('\t'));
    // The protocol has one candidate per line, so a description of several lines is cut to its
    // first.
    line = line.substr(0, line.find('\n'));
    // Trimming also removes the tab left by an empty description: "pods" followed by a tab becomes
    // just "pods".
    size_t end = line.find_last_not_of(" \t\r\v\f");
    text += (end == std::string::npos ? "" : line.substr(0, end + 1)) + "\n";
  }
  return text + ":" + std::to_string(completion.directive) + "\n";
}

// The default directive is 0 and has no bit to test, so it is what remains when no bit matched.
// The value 6 gives the names for no space and no file completion, joined by a comma.
std::string DirectiveNames(int directive) {
  static const std::pair<int, const char*> kNames[] = {{kDirectiveError, "ShellCompDirectiveError"},
                                                       {kDirectiveNoSpace, "ShellCompDirectiveNoSpace"},
                                                       {kDirectiveNoFileComp, "ShellCompDirectiveNoFileComp"}};
  std::string names;
  for (const auto& [bit, name] : kNames)
    if (directive & bit) names += (names.empty() ? "" : ", ") + std::string(name);
  return names.empty() ? "ShellCompDirectiveDefault" : names;
}

}  // namespace cli
