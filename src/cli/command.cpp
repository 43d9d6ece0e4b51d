/*
 * Keeps the tree of commands and answers questions about it. A command owns its children and
 * options and points back to its parent; lookups climb these parent pointers, so the nearest
 * declaration of an option wins. Option values are not stored here but in variables of the caller,
 * which must live as long as the options are in use. Output climbs to the root as well, whose
 * streams serve the whole tree.
 */
#include "cli/command.h"

#include <algorithm>
#include <stdexcept>

#include "support/output.h"

namespace cli {
namespace {

void SortByName(std::vector<Option*>& options) {
  std::sort(options.begin(), options.end(), [](const Option* a, const Option* b) { return a->name < b->name; });
}

}  // namespace

// The name is cut from the member use_, since the parameter has already been moved from; use_ must
// therefore stay declared before name_. "help [command]" gives "help", and a text without a blank
// is taken whole.
Command::Command(std::string use, std::string shortDescription, std::string longDescription)
    : use_(std::move(use)),
      name_(use_.substr(0, use_.find(' '))),
      short_(std::move(shortDescription)),
      long_(std::move(longDescription)) {
  // Each command gets its own help option, tied to its own flag. It is not inherited, so a lookup
  // from a child finds the child's option and not the parent's.
  AddOption({.name = "help",
             .shorthand = "h",
             .kind = Option::Kind::Bool,
             .defaultText = "false",
             .help = "help for " + name_,
             .boolTarget = &helpRequested_,
             .inherited = false});
}

// The returned reference stays valid when more children are added: the vector moves the owning
// pointers, not the commands themselves.
Command& Command::AddCommand(std::unique_ptr<Command> child) {
  child->parent_ = this;
  children_.push_back(std::move(child));
  return *children_.back();
}

// Options live behind pointers so that an Option* handed out by a lookup survives later growth of
// the vector.
Option& Command::AddOption(Option option) {
  options_.push_back(std::make_unique<Option>(std::move(option)));
  return *options_.back();
}

void Command::AddBoolOption(const std::string& name, const std::string& shorthand, bool defaultValue,
                            const std::string& help, bool* target) {
  *target = defaultValue;
  // Only the address of the target is kept, here and in the other Add methods. Leaving inherited
  // unset makes the option visible to descendants.
  AddOption({.name = name,
             .shorthand = shorthand,
             .kind = Option::Kind::Bool,
             .defaultText = defaultValue ? "true" : "false",
             .help = help,
             .boolTarget = target});
}

void Command::AddStringOption(const std::string& name, const std::string& shorthand, const std::string& defaultValue,
                              const std::string& help, std::string* target) {
  *target = defaultValue;
  AddOption({.name = name,
             .shorthand = shorthand,
             .kind = Option::Kind::String,
             .defaultText = defaultValue,
             .help = help,
             .stringTarget = target});
}

void Command::AddIntOption(const std::string& name, const std::string& shorthand, int64_t defaultValue,
                           const std::string& help, int64_t* target) {
  *target = defaultValue;
  AddOption({.name = name,
             .shorthand = shorthand,
             .kind = Option::Kind::Int,
             .defaultText = std::to_string(defaultValue),
             .help = help,
             .intTarget = target});
}

void Command::AddStringListOption(const std::string& name, const std::string& shorthand, const std::string& help,
                                  std::vector<std::string>* target) {
  // Values from the command line are appended, so the list has to start empty.
  target->clear();
  AddOption({.name = name,
             .shorthand = shorthand,
             .kind = Option::Kind::StringList,
             .defaultText = "[]",
             .help = help,
             .stringListTarget = target});
}

// Looks only at options declared on this very command, so the option must be added first. The name
// of an inherited option throws just like an unknown one.
void Command::MarkOptionRequired(const std::string& name) {
  for (auto& option : options_) {
    if (option->name == name) {
      option->required = true;
      return;
    }
  }
  throw std::invalid_argument("no option " + name + " on " + name_);
}

std::string Command::CommandPath() const { return parent_ ? parent_->CommandPath() + " " + name_ : name_; }

Command& Command::Root() { return parent_ ? parent_->Root() : *this; }
const Command& Command::Root() const { return parent_ ? parent_->Root() : *this; }

// Compares whole names, not prefixes. The pointer is still owned by this command, and null means
// no such child.
Command* Command::FindChild(std::string_view name) const {
  for (const auto& child : children_)
    if (child->name_ == name) return child.get();
  return nullptr;
}

// Recursive: a command without an action of its own is listed only if something below it is, so a
// group whose children are all hidden disappears too.
std::vector<Command*> Command::AvailableChildren() const {
  std::vector<Command*> available;
  for (const auto& child : children_)
    if (!child->Hidden && (child->Run || !child->AvailableChildren().empty())) available.push_back(child.get());
  std::sort(available.begin(), available.end(), [](const Command* a, const Command* b) { return a->name_ < b->name_; });
  return available;
}

// Searches this command first, then each ancestor. Options that are not inherited count only on
// the command where the search began.
Option* Command::FindOption(std::string_view name) const {
  for (const Command* c = this; c != nullptr; c = c->parent_)
    for (const auto& option : c->options_)
      if (option->name == name && (c == this || option->inherited)) return option.get();
  return nullptr;
}

// Same order of search as for long names. The size test comes first because an option without a
// shorthand has no first character to compare.
Option* Command::FindShorthand(char letter) const {
  for (const Command* c = this; c != nullptr; c = c->parent_)
    for (const auto& option : c->options_)
      if (option->shorthand.size() == 1 && option->shorthand[0] == letter && (c == this || option->inherited))
        return option.get();
  return nullptr;
}

std::vector<Option*> Command::LocalOptions() const {
  std::vector<Option*> local;
  for (const auto& option : options_) local.push_back(option.get());
  SortByName(local);
  return local;
}

std::vector<Option*> Command::InheritedOptions() const {
  std::vector<Option*> inherited;
  // An ancestor's option is kept only if a lookup from here really arrives at it. If the root and
  // a parent both declare "namespace", the lookup stops at the parent's, and the root's is
  // dropped.
  for (const Command* c = parent_; c != nullptr; c = c->parent_)
    for (const auto& option : c->options_)
      if (option->inherited && FindOption(option->name) == option.get()) inherited.push_back(option.get());
  SortByName(inherited);
  return inherited;
}

// No name comes from both lists, since an inherited option shadowed by a local one was already
// left out. Each list is sorted by itself, so the joined one needs sorting again.
std::vector<Option*> Command::KnownOptions() const {
  std::vector<Option*> known = LocalOptions();
  for (Option* option : InheritedOptions()) known.push_back(option);
  SortByName(known);
  return known;
}

// A help option given to an ancestor counts for this command too, as each command has a separate
// flag.
bool Command::HelpRequested() const { return helpRequested_ || (parent_ != nullptr && parent_->HelpRequested()); }

void Command::WriteOut(std::string_view text) const {
  // Streams set on a command other than the root have no effect.
  const auto& sink = Root().streams_.out;
  sink ? sink(text) : support::WriteStdout(text);
}

void Command::WriteErr(std::string_view text) const {
  const auto& sink = Root().streams_.err;
  sink ? sink(text) : support::WriteStderr(text);
}

}  // namespace cli
