// Placeholder until the parser lands.
#include "cli/command.h"

#include "support/error.h"

namespace cli {

// The parameter is copied into use_, not moved, because name_ is cut from it right after. No help
// option is declared here.
Command::Command(std::string use, std::string shortDescription, std::string longDescription)
    : use_(use), name_(use.substr(0, use.find(' '))), short_(std::move(shortDescription)),
      long_(std::move(longDescription)) {}

Command& Command::AddCommand(std::unique_ptr<Command> child) {
  child->parent_ = this;
  children_.push_back(std::move(child));
  return *children_.back();
}

// The option methods leave the targets untouched, so the caller's variables keep the values they
// were initialised with.
void Command::AddBoolOption(const std::string&, const std::string&, bool, const std::string&, bool*) {}
void Command::AddStringOption(const std::string&, const std::string&, const std::string&, const std::string&,
                              std::string*) {}
void Command::AddIntOption(const std::string&, const std::string&, int64_t, const std::string&, int64_t*) {}
void Command::MarkOptionRequired(const std::string&) {}
std::string Command::CommandPath() const { return parent_ ? parent_->CommandPath() + " " + name_ : name_; }

// Goes one level down for each word that names a child of the command reached so far, and skips
// words that match nothing.
std::optional<std::string> Execute(Command& root, const std::vector<std::string>& args) {
  Command* cmd = &root;
  std::vector<Command*> chain{cmd};
  for (const auto& word : args) {
    for (const auto& child : cmd->Children()) {
      if (child->Name() == word) {
        cmd = child.get();
        chain.push_back(cmd);
        break;
      }
    }
  }
  // Checked before the pre-run steps, so a command without an action triggers none of them.
  if (!cmd->Run) return std::nullopt;
  // Pre-run and post-run steps both go from the root down, and each receives the command that was
  // reached, not the one that declared the step.
  for (auto* c : chain)
    if (c->PersistentPreRun) c->PersistentPreRun(*cmd, {});
  cmd->Run(*cmd, {});
  for (auto* c : chain)
    if (c->PersistentPostRun) c->PersistentPostRun(*cmd, {});
  return std::nullopt;
}

}  // namespace cli
