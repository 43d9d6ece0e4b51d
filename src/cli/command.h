#pragma once
// A command tree in the style of the usual Go command-line parsers: nested commands,
// options inherited by descendants, pre-/post-run steps that apply to descendants,
// required options, generated help and usage, completion scripts.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace cli {

struct Option {
  enum class Kind { Bool, String, Int };
  std::string name;
  std::string shorthand;  // empty or one letter
  Kind kind = Kind::String;
  std::string defaultText;  // the default as help prints it
  std::string help;
  bool* boolTarget = nullptr;
  std::string* stringTarget = nullptr;
  int64_t* intTarget = nullptr;
  bool required = false;
  bool changed = false;  // set when the option stood on the command line
};

class Command {
 public:
  using Action = std::function<void(Command& command, const std::vector<std::string>& args)>;

  explicit Command(std::string use, std::string shortDescription = "", std::string longDescription = "");
  Command(const Command&) = delete;
  Command& operator=(const Command&) = delete;

  // Attaches child under this command and returns it.
  Command& AddCommand(std::unique_ptr<Command> child);

  // Options declared on a command are inherited by all of its descendants.
  void AddBoolOption(const std::string& name, const std::string& shorthand, bool defaultValue,
                     const std::string& help, bool* target);
  void AddStringOption(const std::string& name, const std::string& shorthand, const std::string& defaultValue,
                       const std::string& help, std::string* target);
  void AddIntOption(const std::string& name, const std::string& shorthand, int64_t defaultValue,
                    const std::string& help, int64_t* target);
  // Checked after the pre-run step: the option must stand on the command line.
  void MarkOptionRequired(const std::string& name);

  Action Run;               // none: the command prints its help
  Action PersistentPreRun;  // applies to this command and its descendants
  Action PersistentPostRun;
  bool Hidden = false;

  const std::string& Name() const { return name_; }
  std::string CommandPath() const;
  Command* Parent() const { return parent_; }
  const std::vector<std::unique_ptr<Command>>& Children() const { return children_; }
  const std::vector<std::unique_ptr<Option>>& Options() const { return options_; }
  const std::string& Use() const { return use_; }
  const std::string& ShortDescription() const { return short_; }
  const std::string& LongDescription() const { return long_; }

 private:
  friend class Runner;
  std::string use_, name_, short_, long_;
  Command* parent_ = nullptr;
  std::vector<std::unique_ptr<Command>> children_;
  std::vector<std::unique_ptr<Option>> options_;
};

// Walks args (without the program name), parses and runs the command reached. On a parse
// error or a missing required option it writes "Error: ..." and the usage to standard
// error and returns the error's message; otherwise it returns nothing.
std::optional<std::string> Execute(Command& root, const std::vector<std::string>& args);

}  // namespace cli
