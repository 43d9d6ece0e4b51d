#include "cli/walk.h"

#include "cli/parse.h"

namespace cli {
namespace {

bool IsOptionWord(const std::string& word) { return word.size() >= 2 && word[0] == '-'; }

// Whether word, standing in the stretch of command, is an option word whose value is the next word.
bool TakesNextWord(const Command& command, const std::string& word) {
  // Unknown options take the next word too: only a known boolean is sure to stand alone.
  if (word.starts_with("--") && word.find('=') == std::string::npos) {
    const Option* option = command.FindOption(word.substr(2));
    return option == nullptr || option->kind != Option::Kind::Bool;
  }
  if (word.size() == 2 && word[0] == '-') {
    const Option* option = command.FindShorthand(word[1]);
    return option == nullptr || option->kind != Option::Kind::Bool;
  }
  return false;
}

}  // namespace

WalkResult Walk(Command& root, const std::vector<std::string>& args) {
  Command* reached = &root;
  size_t stretchStart = 0;
  std::vector<std::string> optionWords;
  for (size_t i = 0; i < args.size(); ++i) {
    if (IsOptionWord(args[i])) {
      optionWords.push_back(args[i]);
      if (TakesNextWord(*reached, args[i]) && i + 1 < args.size()) optionWords.push_back(args[++i]);
      continue;
    }
    Command* subcommand = reached->FindChild(args[i]);
    if (subcommand == nullptr) break;
    if (!reached->DisableFlagParsing) {
      ParsedWords parsed = ParseWords(*reached, optionWords);
      if (parsed.error) return {reached, {}, parsed.error};
    }
    reached = subcommand;
    optionWords.clear();
    stretchStart = i + 1;
  }
  return {reached, std::vector<std::string>(args.begin() + static_cast<ptrdiff_t>(stretchStart), args.end()),
          std::nullopt};
}

}  // namespace cli
