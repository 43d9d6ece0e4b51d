/*
 * Lays out help as plain text from what a Command and its Options hold. HelpText puts the
 * description before UsageText, which joins the use lines, the child commands and two option
 * tables made by OptionUsages. Each block after the use lines brings its own blank line, so an
 * empty one leaves no gap. OptionValueName and OptionHelpWithDefault also serve the manual page,
 * which keeps both outputs alike.
 */
#include "cli/help.h"

#include <algorithm>

#include "support/go_quote.h"

namespace cli {
namespace {

// Names are padded to at least this width, plus one blank: "get" is followed by 8 + 1 blanks. A
// longer name among the children widens the column.
constexpr size_t kMinNamePadding = 11;

// The option tables end in a newline; cutting it keeps the gap before the next block at one blank
// line.
std::string TrimTrailingSpace(std::string text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\n' || text.back() == '\t' || text.back() == '\r' ||
                           text.back() == '\v' || text.back() == '\f'))
    text.pop_back();
  return text;
}

// Under a parent "app", the use text "get NAME" gives "app get NAME [flags]". A use text that
// already holds "[flags]" does not get it twice.
std::string UseLine(const Command& command) {
  std::string line = command.Parent() ? command.Parent()->CommandPath() + " " + command.Use() : command.Use();
  if (line.find("[flags]") == std::string::npos) line += " [flags]";
  return line;
}

// One line per option: short form column, name, value type, help, non-zero default.
std::string OptionUsages(const std::vector<Option*>& options) {
  // Needs two passes, since the help column starts three blanks after the longest name column.
  // With "  -o, --output string" (21 wide) as the longest, "      --quiet" (13 wide) gets 21 - 13
  // + 3 = 11 blanks.
  std::vector<std::pair<std::string, std::string>> rows;  // the name column and the help column
  size_t width = 0;
  for (const Option* option : options) {
    // The six blanks are as wide as "  -o, ", so the long names line up when short forms have one
    // letter.
    std::string names =
        option->shorthand.empty() ? "      --" + option->name : "  -" + option->shorthand + ", --" + option->name;
    if (std::string value = OptionValueName(*option); !value.empty()) names += " " + value;
    width = std::max(width, names.size());
    rows.emplace_back(std::move(names), OptionHelpWithDefault(*option));
  }
  std::string text;
  for (const auto& [names, help] : rows) text += names + std::string(width - names.size() + 3, ' ') + help + "\n";
  return text;
}

}  // namespace

std::string OptionValueName(const Option& option) {
  switch (option.kind) {
    case Option::Kind::Bool:
      return "";
    case Option::Kind::String:
      return "string";
    case Option::Kind::Int:
      return "int";
    case Option::Kind::StringList:
      return "strings";
  }
  return "";
}

// Compares the default's text, not a parsed value. A list never shows its default; a string's is
// quoted, so the help "format" with the default json gives: format (default "json").
std::string OptionHelpWithDefault(const Option& option) {
  switch (option.kind) {
    case Option::Kind::Bool:
      return option.defaultText == "false" ? option.help : option.help + " (default " + option.defaultText + ")";
    case Option::Kind::Int:
      return option.defaultText == "0" ? option.help : option.help + " (default " + option.defaultText + ")";
    case Option::Kind::StringList:
      return option.help;
    case Option::Kind::String:
      return option.defaultText.empty() ? option.help
                                        : option.help + " (default " + support::GoQuote(option.defaultText) + ")";
  }
  return option.help;
}

std::string UsageText(const Command& command) {
  const std::vector<Command*> children = command.AvailableChildren();
  std::string text = "Usage:";
  // A command with both Run and available children gets two lines here, a pure group only the
  // second.
  if (command.Run) text += "\n  " + UseLine(command);
  if (!children.empty()) text += "\n  " + command.CommandPath() + " [command]";
  if (!children.empty()) {
    size_t padding = kMinNamePadding;
    for (const Command* child : children) padding = std::max(padding, child->Name().size());
    text += "\n\nAvailable Commands:";
    for (const Command* child : children)
      text +=
          "\n  " + child->Name() + std::string(padding - child->Name().size(), ' ') + " " + child->ShortDescription();
  }
  if (auto local = command.LocalOptions(); !local.empty())
    text += "\n\nFlags:\n" + TrimTrailingSpace(OptionUsages(local));
  if (auto inherited = command.InheritedOptions(); !inherited.empty())
    text += "\n\nGlobal Flags:\n" + TrimTrailingSpace(OptionUsages(inherited));
  if (!children.empty())
    text += "\n\nUse \"" + command.CommandPath() + " [command] --help\" for more information about a command.";
  return text + "\n";
}

std::string HelpText(const Command& command) {
  std::string description =
      TrimTrailingSpace(command.LongDescription().empty() ? command.ShortDescription() : command.LongDescription());
  std::string text = description.empty() ? "" : description + "\n\n";
  // Asks for Children, not AvailableChildren, so a group without an available child still shows
  // its usage. With neither Run nor children just the description is left.
  if (command.Run || !command.Children().empty()) text += UsageText(command);
  return text;
}

}  // namespace cli
