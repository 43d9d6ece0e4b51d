/*
 * Provides the two sides of shell completion: a visible command that prints the script for a
 * shell, and hidden commands that answer requests for candidates. The scripts come from a table
 * with one entry per shell, which also supplies the help of each subcommand. A request passes its
 * words to Complete, starting at the root, then writes the candidates to the output stream and a
 * note to the error stream.
 */
#include "cli/completion_command.h"

#include "cli/command.h"
#include "cli/complete.h"
#include "cli/completion_scripts.h"

namespace cli {
namespace {

struct Shell {
  const char* name;
  std::string (*script)(const std::string& program);
  const char* howToLoad;  // %s stands for the program's name
};

// One subcommand is made from each entry, so a new shell needs only a new entry. The number of
// placeholders varies, from one for powershell to four for zsh, which is why the texts go through
// ReplaceName and not a printf call with fixed arguments.
const Shell kShells[] = {
    {"bash", BashCompletionScript,
     "To load completions in the current shell session:\n\n\tsource <(%s completion bash)\n\n"
     "To load completions for every new session, write the script once where bash-completion\n"
     "looks for it, for example:\n\n\t%s completion bash > /etc/bash_completion.d/%s\n"},
    {"zsh", ZshCompletionScript,
     "To load completions in the current shell session:\n\n\tsource <(%s completion zsh)\n\n"
     "To load completions for every new session, write the script once as _%s into a folder\n"
     "of your $fpath, for example:\n\n\t%s completion zsh > \"${fpath[1]}/_%s\"\n\n"
     "Completion must be enabled in the shell (autoload -U compinit; compinit).\n"},
    {"fish", FishCompletionScript,
     "To load completions in the current shell session:\n\n\t%s completion fish | source\n\n"
     "To load completions for every new session, write the script once:\n\n"
     "\t%s completion fish > ~/.config/fish/completions/%s.fish\n"},
    {"powershell", PowerShellCompletionScript,
     "To load completions in the current shell session:\n\n"
     "\t%s completion powershell | Out-String | Invoke-Expression\n\n"
     "To load completions for every new session, add the output of the command above to your\n"
     "PowerShell profile.\n"},
};

std::string ReplaceName(std::string text, const std::string& program) {
  // The search resumes behind the inserted name, so a name that itself contains the placeholder is
  // not replaced again and the loop comes to an end.
  for (size_t at = text.find("%s"); at != std::string::npos; at = text.find("%s", at + program.size()))
    text.replace(at, 2, program);
  return text;
}

}  // namespace

// The command gets no action of its own, only its subcommands.
std::unique_ptr<Command> NewCompletionCommand(const std::string& program) {
  auto completionCmd = std::make_unique<Command>(
      "completion", "Generate the autocompletion script for the specified shell",
      "Generate the autocompletion script of " + program +
          " for the specified shell.\nThe help of each subcommand tells how to load the script.");
  for (const Shell& shell : kShells) {
    std::string name = shell.name;
    auto shellCmd = std::make_unique<Command>(
        name, "Generate the autocompletion script for " + name,
        "Generate the autocompletion script for the " + name + " shell.\n\n" + ReplaceName(shell.howToLoad, program));
    // Captures just the function pointer. The script is generated when the command runs, with the
    // name the root has, while the help text above was filled in with program at construction.
    shellCmd->Run = [script = shell.script](Command& command, const std::vector<std::string>&) {
      command.WriteOut(script(command.Root().Name()));
    };
    completionCmd->AddCommand(std::move(shellCmd));
  }
  return completionCmd;
}

// Both variants run the same completion; the flag picks the command's name and decides whether
// descriptions stay in the answer.
std::unique_ptr<Command> NewCompletionRequestCommand(bool withDescriptions) {
  auto requestCmd =
      std::make_unique<Command>(withDescriptions ? "__complete [command-line]" : "__completeNoDesc [command-line]",
                                "Request shell completion choices for the specified command-line");
  requestCmd->Hidden = true;
  // The arguments are another command's line, perhaps with options this command does not know or
  // an unfinished word, so they have to reach Complete unparsed.
  requestCmd->DisableFlagParsing = true;
  requestCmd->Run = [withDescriptions](Command& command, const std::vector<std::string>& args) {
    // Starts at the root because the words are a whole command line after the program name.
    Completion completion = Complete(command.Root(), args);
    command.WriteOut(FormatCompletion(completion, withDescriptions));
    std::string note = completion.error ? "[Error] " + *completion.error + "\n" : "";
    // The note goes to the error stream to keep the protocol text clear of it. A failed request
    // still gets its directive line on the output stream.
    command.WriteErr(note + "Completion ended with directive: " + DirectiveNames(completion.directive) + "\n");
  };
  return requestCmd;
}

}  // namespace cli
