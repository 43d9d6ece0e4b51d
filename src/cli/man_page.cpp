/*
 * Writes a manual page as roff text from the command tree and the hand-written sections. ManPage
 * checks the sections, collects the visible commands once, and then follows the source's own
 * order, sending each of the four generated names to its builder and the rest to HandWritten. The
 * builders escape text through the Roff functions as they add it, so their results are finished
 * roff and are joined without further escaping. Errors are thrown, so a caller never gets half a
 * page.
 */
#include "cli/man_page.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "cli/command.h"
#include "cli/help.h"
#include "cli/roff.h"
#include "support/error.h"

namespace cli {
namespace {

// ManPage tests for these names in its own branches, so a name added here needs a branch there as
// well.
const std::vector<std::string> kGeneratedSections = {"NAME", "SYNOPSIS", "COMMANDS", "OPTIONS"};

// Every command help and completion show, parents before their children, in help's order.
void AddVisible(const Command& command, std::vector<const Command*>& out) {
  // A child goes in before the call for its own children, which puts "check" ahead of "check
  // pods". The root is not in the list; Options adds it itself.
  for (const Command* child : command.AvailableChildren()) {
    out.push_back(child);
    AddVisible(*child, out);
  }
}

// The path below the root: "check pods".
std::string PathBelowRoot(const Command& command) {
  std::string path = command.CommandPath();
  // "app check pods" under the root "app" is cut after 3 + 1 characters, leaving "check pods". For
  // the root itself the cut would fall at 4 in a text of 3, where substr throws; min holds it at 3
  // and the path is empty.
  return path.substr(std::min(path.size(), command.Root().Name().size() + 1));
}

// What the use line shows after the name: "[command]" of "help [command]".
std::string UseWords(const Command& command) {
  size_t blank = command.Use().find(' ');
  return blank == std::string::npos ? "" : command.Use().substr(blank + 1);
}

// The result is finished roff with font switches in it and must not be escaped again.
std::string Bold(const std::string& text) { return "\\fB" + RoffCode(text) + "\\fR"; }

std::string CommandHeading(const Command& command) {
  std::string words = UseWords(command);
  return Bold(command.CommandPath()) + (words.empty() ? "" : " " + RoffText(words));
}

// Source lines as one paragraph.
std::string Filled(const std::vector<std::string>& lines) {
  // Joins the lines before the inline marks are read, so a marked phrase can run over a line end
  // in the source.
  std::string text;
  for (const auto& line : lines) text += (text.empty() ? "" : " ") + line;
  return RoffWrapped(RoffInline(text));
}

// One line per runnable command; a command whose children are all plain runnable commands
// gets one line offering them as alternatives.
void AddSynopsis(const Command& command, std::vector<std::string>& lines) {
  const std::vector<Command*> children = command.AvailableChildren();
  // Braces have no room for a child's own words or children. A "completion" command over plain
  // bash and zsh gives "app completion {bash | zsh} [options]"; one child that differs sends the
  // whole group to the separate lines below.
  bool alternatives = !children.empty() && std::all_of(children.begin(), children.end(), [](const Command* child) {
    return child->Run && child->AvailableChildren().empty() && UseWords(*child).empty();
  });
  if (alternatives) {
    std::string names;
    for (const Command* child : children) names += (names.empty() ? "" : " | ") + Bold(child->Name());
    lines.push_back(Bold(command.CommandPath()) + " {" + names + "} [\\fIoptions\\fR]");
    return;
  }
  if (command.Run) lines.push_back(CommandHeading(command) + " [\\fIoptions\\fR]");
  for (const Command* child : children) AddSynopsis(*child, lines);
}

std::string Synopsis(const Command& root) {
  std::vector<std::string> lines;
  AddSynopsis(root, lines);
  std::string text;
  // Without .br roff would fill the commands into one paragraph. A request has to start a line, so
  // each wrapped piece is expected to end with a newline.
  for (const auto& line : lines) text += (text.empty() ? "" : ".br\n") + RoffWrapped(line);
  return text;
}

std::string Commands(const std::vector<const Command*>& visible, const std::map<std::string, const ManBlock*>& texts) {
  std::string text;
  for (const Command* command : visible) {
    text += ".TP\n" + CommandHeading(*command) + "\n";
    const std::string& description = command->ShortDescription();
    text += RoffWrapped(RoffText(description));
    auto added = texts.find(PathBelowRoot(*command));
    if (added == texts.end()) continue;
    // The break sets the item's text apart from the short description; without a description the
    // text comes first and needs none. CommandTexts has made sure that at least one of the two
    // exists.
    if (!description.empty()) text += ".br\n";
    text += Filled(added->second->lines);
  }
  return text;
}

// With the short form "o", the name "output" and a string value, the tag reads "-o, --output
// string", the names in bold and the value type in italics.
std::string OptionEntry(const Option& option) {
  std::string names = option.shorthand.empty() ? "" : Bold("-" + option.shorthand) + ", ";
  names += Bold("--" + option.name);
  if (std::string value = OptionValueName(option); !value.empty()) names += " \\fI" + value + "\\fR";
  std::string help = OptionHelpWithDefault(option) + (option.required ? " (required)" : "");
  return ".TP\n" + names + "\n" + RoffWrapped(RoffText(help));
}

// The options by the command that declares them; each command's own help option is listed
// once, with the root's.
std::string Options(const Command& root, const std::vector<const Command*>& visible) {
  std::vector<const Command*> declaring = {&root};
  declaring.insert(declaring.end(), visible.begin(), visible.end());
  std::string text;
  for (const Command* command : declaring) {
    std::vector<Option*> options = command->LocalOptions();
    std::erase_if(options, [&](const Option* option) { return command != &root && !option->inherited; });
    // Otherwise a heading with no entries under it would be left on the page.
    if (options.empty()) continue;
    std::string title = command == &root ? "Options of every command"
                        : command->AvailableChildren().empty()
                            ? "Options of " + command->CommandPath()
                            : "Options of " + command->CommandPath() + " and every command under it";
    text += ".SS \"" + RoffText(title) + "\"\n";
    for (const Option* option : options) text += OptionEntry(*option);
  }
  return text;
}

std::string HandWritten(const ManSection& section) {
  std::string text;
  // The .SH before the section already opens a paragraph, so .PP is written only between blocks.
  // .TP opens one itself and needs no such test.
  bool first = true;
  for (const ManBlock& block : section.blocks) {
    switch (block.kind) {
      case ManBlock::Kind::Paragraph:
        text += (first ? "" : ".PP\n") + Filled(block.lines);
        break;
      case ManBlock::Kind::Item:
        text += ".TP\n" + RoffLine(RoffInline(block.term)) + "\n" + Filled(block.lines);
        break;
      case ManBlock::Kind::Literal:
        text += first ? "" : ".PP\n";
        // .nf turns filling off so that line breaks stay, and .RS 4 indents. Both are undone after
        // the lines, or the rest of the page would stay unfilled and indented. An empty line is
        // written as \&, a zero-width character, so that the roff input has no blank line there.
        text += ".RS 4\n.nf\n";
        for (const auto& line : block.lines) text += (line.empty() ? "\\&" : RoffLine(RoffCode(line))) + "\n";
        text += ".fi\n.RE\n";
        break;
    }
    first = false;
  }
  return text;
}

// The items of COMMANDS by command path, checked against the tree.
std::map<std::string, const ManBlock*> CommandTexts(const ManSection& section,
                                                    const std::vector<const Command*>& visible) {
  // The map points into section.blocks, so the section has to outlive it and keep its blocks
  // unchanged.
  std::map<std::string, const ManBlock*> texts;
  for (const ManBlock& block : section.blocks) {
    std::string path = block.term;
    // Backquotes come off only as a pair, so a path equal to the term shows that the term was not
    // written as code. The next test uses this to turn such items down.
    if (path.size() >= 2 && path.front() == '`' && path.back() == '`') path = path.substr(1, path.size() - 2);
    if (block.kind != ManBlock::Kind::Item || path == block.term)
      throw support::Error("COMMANDS holds only items naming a command: - `command path`");
    bool known = std::any_of(visible.begin(), visible.end(),
                             [&](const Command* command) { return PathBelowRoot(*command) == path; });
    if (!known) throw support::Error("COMMANDS: no command \"" + path + "\" in the command tree");
    if (!texts.emplace(path, &block).second) throw support::Error("COMMANDS: \"" + path + "\" twice");
  }
  // The check in the other direction: a command with neither text would stand in COMMANDS as a
  // bare heading.
  for (const Command* command : visible)
    if (command->ShortDescription().empty() && !texts.contains(PathBelowRoot(*command)))
      throw support::Error("COMMANDS: \"" + PathBelowRoot(*command) + "\" has no description; add an item - `" +
                           PathBelowRoot(*command) + "`");
  return texts;
}

void CheckGeneratedSections(const std::vector<ManSection>& source) {
  // Counting catches a missing section as well as a repeated one; two OPTIONS sections would print
  // the same entries twice.
  for (const auto& name : kGeneratedSections) {
    auto count = std::count_if(source.begin(), source.end(), [&](const ManSection& s) { return s.name == name; });
    if (count != 1) throw support::Error("the source needs section " + name + " exactly once, where it is to stand");
  }
  for (const ManSection& section : source)
    if (section.name != "COMMANDS" && !section.blocks.empty() &&
        std::find(kGeneratedSections.begin(), kGeneratedSections.end(), section.name) != kGeneratedSections.end())
      throw support::Error("section " + section.name + " comes from the command tree; it takes no text");
}

std::string Upper(std::string text) {
  // toupper is undefined for a negative char, hence the cast through unsigned char.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

std::string ManPage(const Command& root, const std::vector<ManSection>& source, const ManPageInfo& info) {
  CheckGeneratedSections(source);
  std::vector<const Command*> visible;
  AddVisible(root, visible);
  std::string page = ".\\\" Generated from the program's command tree and the page's source; edit those.\n";
  // The quotes hold a value with blanks, such as "User Commands", together as one argument of .TH.
  page += ".TH " + RoffText(Upper(root.Name())) + " " + info.section + " \"" + RoffText(info.date) + "\" \"" +
          RoffText(info.source) + "\" \"" + RoffText(info.manual) + "\"\n";
  for (const ManSection& section : source) {
    page += ".SH " + RoffText(section.name) + "\n";
    if (section.name == "NAME") {
      // Tools that index manual pages, such as mandb, look for this form under NAME: the name, \-
      // and a short description.
      page += RoffWrapped(RoffText(root.Name()) + " \\- " + RoffText(root.ShortDescription()));
    } else if (section.name == "SYNOPSIS") {
      page += Synopsis(root);
    } else if (section.name == "COMMANDS") {
      // The items are checked against the tree here, in the middle of building; an error drops
      // what has been written so far.
      page += Commands(visible, CommandTexts(section, visible));
    } else if (section.name == "OPTIONS") {
      page += Options(root, visible);
    } else {
      page += HandWritten(section);
    }
  }
  return page;
}

}  // namespace cli
