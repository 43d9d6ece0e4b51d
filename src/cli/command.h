#pragma once
// A command tree in the style of the usual Go command-line parsers: nested commands,
// options inherited by descendants, pre-/post-run steps that apply to descendants,
// required options, generated help and usage, completion scripts.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

struct Option {
  enum class Kind { Bool, String, Int, StringList };
  std::string name;
  std::string shorthand;  // empty or one letter
  Kind kind = Kind::String;
  std::string defaultText;  // the default as text: "false", "", "21"
  std::string help;
  bool* boolTarget = nullptr;
  std::string* stringTarget = nullptr;
  int64_t* intTarget = nullptr;
  std::vector<std::string>* stringListTarget = nullptr;
  bool required = false;
  bool inherited = true;  // false only for each command's own -h/--help
  bool changed = false;   // set when the option stood on the command line
};

// Thrown by a command's step for a command line that parses but does not make sense
// (options that exclude each other, a value checked only then): reported like a parse error.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Where a tree writes; an empty function means the process's own stream.
struct Streams {
  std::function<void(std::string_view)> out;
  std::function<void(std::string_view)> err;
};

class Command {
 public:
  using Action = std::function<void(Command& command, const std::vector<std::string>& args)>;

  // use: the name, optionally followed by words shown in the usage line ("help [command]").
  explicit Command(std::string use, std::string shortDescription = "", std::string longDescription = "");
  Command(const Command&) = delete;
  Command& operator=(const Command&) = delete;

  // Attaches child under this command and returns it.
  Command& AddCommand(std::unique_ptr<Command> child);

  // Options declared on a command are inherited by all of its descendants. The target takes
  // the default at once.
  void AddBoolOption(const std::string& name, const std::string& shorthand, bool defaultValue, const std::string& help,
                     bool* target);
  void AddStringOption(const std::string& name, const std::string& shorthand, const std::string& defaultValue,
                       const std::string& help, std::string* target);
  void AddIntOption(const std::string& name, const std::string& shorthand, int64_t defaultValue,
                    const std::string& help, int64_t* target);
  // Repeatable; each value is a comma-separated list (CSV quoting) whose items are appended.
  void AddStringListOption(const std::string& name, const std::string& shorthand, const std::string& help,
                           std::vector<std::string>* target);
  // Checked after the pre-run step: the option must stand on the command line.
  void MarkOptionRequired(const std::string& name);

  Action Run;               // none: the command prints its help
  Action PersistentPreRun;  // applies to this command and its descendants
  Action PersistentPostRun;
  bool Hidden = false;              // left out of help and completion
  bool DisableFlagParsing = false;  // every word after the name reaches Run as it stands

  const std::string& Name() const { return name_; }
  std::string CommandPath() const;
  Command* Parent() const { return parent_; }
  Command& Root();
  const Command& Root() const;
  const std::vector<std::unique_ptr<Command>>& Children() const { return children_; }
  const std::string& Use() const { return use_; }
  const std::string& ShortDescription() const { return short_; }
  const std::string& LongDescription() const { return long_; }

  // The child named exactly name, hidden ones included.
  Command* FindChild(std::string_view name) const;
  // The children that help lists and completion offers: not hidden, runnable or with such
  // children of their own; sorted by name.
  std::vector<Command*> AvailableChildren() const;

  // An option this command knows: its own, or one an ancestor declared.
  Option* FindOption(std::string_view name) const;
  Option* FindShorthand(char letter) const;
  // Its own options, the ones it inherits (shadowed names left out), and both; sorted by name.
  std::vector<Option*> LocalOptions() const;
  std::vector<Option*> InheritedOptions() const;
  std::vector<Option*> KnownOptions() const;
  // True when -h/--help stood anywhere on the way to this command: it then shows its help.
  bool HelpRequested() const;

  // Writes to the streams set on the root (Execute sets them).
  void WriteOut(std::string_view text) const;
  void WriteErr(std::string_view text) const;
  void SetStreams(Streams streams) { streams_ = std::move(streams); }

 private:
  Option& AddOption(Option option);

  std::string use_, name_, short_, long_;
  Command* parent_ = nullptr;
  std::vector<std::unique_ptr<Command>> children_;
  std::vector<std::unique_ptr<Option>> options_;
  bool helpRequested_ = false;
  Streams streams_;  // used on the root only
};

}  // namespace cli
