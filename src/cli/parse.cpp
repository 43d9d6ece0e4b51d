/*
 * Turns a list of words into option assignments and plain words. ParseWords walks the list once
 * with a single index, next, and lends it to ParseLong and ParseShortGroup, so that a value taken
 * from the following word is not read again as a word of its own. Both look the option up in the
 * command and leave the storing to AssignOptionValue; a message from any of them stops the walk.
 * Options set before the failing word keep their new values.
 */
#include "cli/parse.h"

#include "cli/option_value.h"
#include "support/go_quote.h"
#include "support/printf.h"

namespace cli {
namespace {

// "--name", "--name=value", "--name value"; next is the index of the following word and
// moves past a value taken from it.
std::optional<std::string> ParseLong(Command& command, const std::string& word, const std::vector<std::string>& words,
                                     size_t& next) {
  std::string name = word.substr(2);
  if (name.empty() || name[0] == '-' || name[0] == '=') return "bad flag syntax: " + word;
  size_t equals = name.find('=');
  Option* option = command.FindOption(name.substr(0, equals));
  if (option == nullptr) return "unknown flag: --" + name.substr(0, equals);
  // The split is at the first '=', so "--selector=app=web" assigns "app=web", and "--name="
  // assigns an empty text.
  if (equals != std::string::npos) return AssignOptionValue(*option, name.substr(equals + 1));
  // A boolean leaves the following word alone: "--perfdata false" sets true and "false" becomes a
  // plain word.
  if (option->kind == Option::Kind::Bool) return AssignOptionValue(*option, "true");
  if (next < words.size()) return AssignOptionValue(*option, words[next++]);
  return "flag needs an argument: " + word;
}

// "-v", "-va" (a group of booleans), "-kvalue", "-k=value", "-k value".
std::optional<std::string> ParseShortGroup(Command& command, const std::string& word,
                                           const std::vector<std::string>& words, size_t& next) {
  std::string letters = word.substr(1);
  while (!letters.empty()) {
    const char letter = letters[0];
    const std::string quoted = support::GoQuoteRune(static_cast<unsigned char>(letter));
    Option* option = command.FindShorthand(letter);
    if (option == nullptr)
      return support::Sprintf("unknown shorthand flag: %s in -%s", quoted.c_str(), letters.c_str());
    std::string value;
    std::string rest = letters.substr(1);
    // Something must follow the '=': "-k=" does not match here, and an option that needs a value
    // then takes "=" itself as that value.
    if (rest.size() > 1 && rest[0] == '=') {
      value = rest.substr(1);
      rest.clear();
    } else if (option->kind == Option::Kind::Bool) {
      // rest is kept here, so the remaining letters get their own turn: "-aj" sets a, then j.
      value = "true";
    } else if (!rest.empty()) {
      value = rest;
      rest.clear();
    } else if (next < words.size()) {
      value = words[next++];
    } else {
      return support::Sprintf("flag needs an argument: %s in -%s", quoted.c_str(), letters.c_str());
    }
    if (auto error = AssignOptionValue(*option, value)) return error;
    letters = rest;
  }
  return std::nullopt;
}

}  // namespace

ParsedWords ParseWords(Command& command, const std::vector<std::string>& words) {
  ParsedWords parsed;
  size_t next = 0;
  while (next < words.size()) {
    const std::string& word = words[next++];
    // A lone "-" and an empty word are too short to be options and count as plain words.
    if (word.size() < 2 || word[0] != '-') {
      parsed.positional.push_back(word);
    } else if (word == "--") {
      parsed.positional.insert(parsed.positional.end(), words.begin() + static_cast<ptrdiff_t>(next), words.end());
      parsed.sawTerminator = true;
      break;
    } else {
      parsed.error =
          word[1] == '-' ? ParseLong(command, word, words, next) : ParseShortGroup(command, word, words, next);
      if (parsed.error) break;
    }
  }
  return parsed;
}

}  // namespace cli
