#pragma once
// What the shell may put at the cursor, answered in the protocol of cobra's completion scripts:
// one candidate per line ("word" or "word\tdescription"), then ":<directive>".
#include <optional>
#include <string>
#include <vector>

namespace cli {

class Command;

// Bits of the directive line.
enum CompletionDirective : int {
  kDirectiveDefault = 0,     // the shell may offer file names when there is no candidate
  kDirectiveError = 1,       // offer nothing at all
  kDirectiveNoSpace = 2,     // no blank after the completed word
  kDirectiveNoFileComp = 4,  // no file names
};

struct Completion {
  std::vector<std::string> candidates;  // "word" or "word\tdescription"
  int directive = kDirectiveDefault;
  std::optional<std::string> error;  // why nothing could be offered
};

// words: the command line after the program name up to the cursor; the last one is the word
// being completed.
Completion Complete(Command& root, std::vector<std::string> words);

// The protocol text for standard output.
std::string FormatCompletion(const Completion& completion, bool withDescriptions);
// The directive's bits by name, for the note on standard error.
std::string DirectiveNames(int directive);

}  // namespace cli
