// The command line of the real binary, in cases that must never reach a cluster.
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>

#include "process.h"

namespace {

// No kubeconfig and no in-cluster variables: any attempt to connect fails with status 2.
const e2e::ProcessOptions kUnconnectable = e2e::AgentEnvironment();

// Ends at the list's heading, so the tests using it with starts_with hold whatever commands are
// listed and in whatever order.
const char kCheckHelpStart[] =
    "Execute checks against cluster including or excluding several namespaces\n\n"
    "Usage:\n  orvasse check [command]\n\nAvailable Commands:\n";

// Exit status 0 also shows that nothing tried to connect, because in kUnconnectable an attempt
// would end with status 2. Help goes to standard output and standard error stays empty.
TEST(CommandLine, CommandsWithoutActionPrintTheirHelp) {
  auto root = e2e::RunOrvasse({}, kUnconnectable);
  EXPECT_EQ(root.exitCode, 0);
  EXPECT_TRUE(
      root.out.starts_with("Check utility for Icinga2 agents to inspect the state of a kubernetes cluster\n\n"
                           "Usage:\n  orvasse [command]\n"))
      << root.out;
  EXPECT_EQ(root.err, "");

  // The first element spells out its type because the loop deduces the list's element type from
  // it; the bare braces after it could not supply one. With --help, even the unknown word "foo"
  // yields help instead of an error.
  for (const auto& args : {std::vector<std::string>{"check"}, {"-v", "check", "-a"}, {"check", "foo", "--help"}}) {
    auto r = e2e::RunOrvasse(args, kUnconnectable);
    EXPECT_EQ(r.exitCode, 0) << args.back() << r.err;
    EXPECT_TRUE(r.out.starts_with(kCheckHelpStart)) << r.out;
    // The newline and two spaces tie the match to an entry at the start of a line, so "pods"
    // inside some description does not count.
    EXPECT_NE(r.out.find("\n  pods "), std::string::npos) << r.out;
    EXPECT_EQ(r.err, "");
  }
}

// The suggestions expected here are names that start with the word or lie within two edits of it:
// "pod" needs one edit to become "pods" and two to become "pvs", and "deploy" begins
// "deployments". "Nodes" finds "nodes" despite its capital. In the last case /nosuch is the value
// of -k, which leaves "pods" as the first word; that the path does not exist plays no part.
TEST(CommandLine, AWordThatNamesNoCommandIsAnErrorWithTheCommandsItMayHaveMeant) {
  // Each with its standard error; standard output gets the message, the first line's rest.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"check", "pod"},
       "Error: unknown command \"pod\" for \"orvasse check\"\n\nDid you mean this?\n\tpods\n\tpvs\n\n"
       "Run 'orvasse check --help' for usage.\n"},
      {{"check", "deploy", "-a"},
       "Error: unknown command \"deploy\" for \"orvasse check\"\n\nDid you mean this?\n\tdeployments\n\n"
       "Run 'orvasse check --help' for usage.\n"},
      {{"check", "Nodes"},
       "Error: unknown command \"Nodes\" for \"orvasse check\"\n\nDid you mean this?\n\tnodes\n\tpods\n\n"
       "Run 'orvasse check --help' for usage.\n"},
      {{"-v", "check", "foo", "pods"},
       "Error: unknown command \"foo\" for \"orvasse check\"\nRun 'orvasse check --help' for usage.\n"},
      {{"chek", "pods"},
       "Error: unknown command \"chek\" for \"orvasse\"\n\nDid you mean this?\n\tcheck\n\n"
       "Run 'orvasse --help' for usage.\n"},
      {{"-k", "/nosuch", "pods"}, "Error: unknown command \"pods\" for \"orvasse\"\nRun 'orvasse --help' for usage.\n"},
  };
  for (const auto& [args, err] : cases) {
    auto r = e2e::RunOrvasse(args, kUnconnectable);
    EXPECT_EQ(r.exitCode, 2) << err;
    EXPECT_EQ(r.err, err);
    // Skips the 7 characters of "Error: " and stops at the first newline, so standard output must
    // be that one message line without the suggestions or the usage hint. For "foo" this gives:
    // unknown command "foo" for "orvasse check".
    EXPECT_EQ(r.out, err.substr(7, err.find('\n') - 7) + "\n");
  }
}

// Both spellings, the --help option and the help command, have to print the same text for the same
// check.
TEST(CommandLine, HelpOfACheckNeedsNoCluster) {
  for (const auto& args : {std::vector<std::string>{"check", "pods", "--help"}, {"help", "check", "pods"}}) {
    auto r = e2e::RunOrvasse(args, kUnconnectable);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.out.starts_with("Usage:\n  orvasse check pods [flags]\n\nFlags:\n  -h, --help   help for pods\n"))
        << r.out;
    // Six spaces stand before an option without a short form, which lines it up with the long
    // names after "  -a, ". The leading newlines here and below make each match start a line.
    EXPECT_NE(r.out.find("\nGlobal Flags:\n      --context string "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\n  -a, --includeOk "), std::string::npos) << r.out;
    EXPECT_EQ(r.err, "");
  }
}

TEST(CommandLine, CheckOptionBeforeCheckIsUnknown) {
  // "--includeOk" is unknown to the root, takes "check" as its value, and "pods" names no
  // command of the root: the root's own words fail, with the root's usage.
  auto r = e2e::RunOrvasse({"--includeOk", "check", "pods"}, kUnconnectable);
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.out, "unknown flag: --includeOk\n");
  // Here the full usage follows the error, so just the start is compared; the "=" form below ends
  // with a one-line hint and is compared whole.
  EXPECT_TRUE(r.err.starts_with("Error: unknown flag: --includeOk\nUsage:\n  orvasse [command]\n")) << r.err;

  // Written with "=", it takes no word: the failure is in the words before "check".
  auto equals = e2e::RunOrvasse({"--includeOk=true", "check", "pods"}, kUnconnectable);
  EXPECT_EQ(equals.exitCode, 2);
  EXPECT_EQ(equals.out, "unknown flag: --includeOk\n");
  EXPECT_EQ(equals.err, "Error: unknown flag: --includeOk\nRun 'orvasse --help' for usage.\n");
}

// An unknown option ends version with status 2, while a surplus word is passed over and -v is
// still accepted. Just the program name is compared in the output, so the test does not depend on
// the version printed.
TEST(CommandLine, VersionTakesNoCheckOptionsButIgnoresWords) {
  auto unknown = e2e::RunOrvasse({"version", "--outputJson"}, kUnconnectable);
  EXPECT_EQ(unknown.exitCode, 2);
  EXPECT_EQ(unknown.out, "unknown flag: --outputJson\n");
  EXPECT_TRUE(unknown.err.starts_with("Error: unknown flag: --outputJson\nUsage:\n  orvasse version [flags]\n"))
      << unknown.err;

  auto extra = e2e::RunOrvasse({"version", "extra", "-v"}, kUnconnectable);
  EXPECT_EQ(extra.exitCode, 0);
  EXPECT_TRUE(extra.out.starts_with("orvasse ")) << extra.out;
  EXPECT_EQ(extra.err, "");
}

// Runs script in shell (its arguments first) with the binary's folder on PATH; returns stdout.
std::string InShell(const std::vector<std::string>& shell, const std::string& script,
                    const std::map<std::string, std::string>& env = {}) {
  std::string binary = e2e::OrvasseBinary();
  // A copy, so the changes below do not leak into the other tests' kUnconnectable.
  e2e::ProcessOptions options = kUnconnectable;
  // The binary's folder comes first, so a plain "orvasse" in the scripts runs the binary under
  // test. OrvasseBinary() has to return a path with a slash for the cut at the last one to give a
  // folder.
  options.extraEnv["PATH"] = binary.substr(0, binary.rfind('/')) + ":/usr/bin:/bin";
  for (const auto& [name, value] : env) options.extraEnv[name] = value;
  return e2e::RunShellScript(shell, script, options);
}

// Sources the bash script in a bare shell, completes line as bash would, returns COMPREPLY.
std::string BashCompletes(const std::string& line) {
  // The line travels in the variable LINE, which spares it any quoting inside the script. A
  // trailing space adds an empty last word, as the cursor then stands on a new word. For "orvasse
  // check de" there are three words, COMP_CWORD is 2 and COMP_POINT is 16. The function to call is
  // cut out of what "complete -p" reports after -F, so its name is not fixed here.
  return InShell({"/bin/bash", "--norc", "--noprofile", "-c"},
                 "source <(orvasse completion bash) || exit 9\n"
                 "read -ra COMP_WORDS <<<\"$LINE\"\n"
                 "[[ $LINE == *' ' ]] && COMP_WORDS+=('')\n"
                 "COMP_CWORD=$(( ${#COMP_WORDS[@]} - 1 )) COMP_LINE=$LINE COMP_POINT=${#LINE}\n"
                 "spec=$(complete -p orvasse) && spec=${spec#*-F } && \"${spec%% *}\"\n"
                 "printf '%s\\n' \"${COMPREPLY[@]}\"\n",
                 {{"LINE", line}});
}

// The lines cover a command below check, an option after a root option that takes a value (/x must
// not be mistaken for a command), and a command of the root.
TEST(CommandLine, BashCompletionAsksTheProgram) {
  EXPECT_EQ(BashCompletes("orvasse check de"), "deployments\n");
  EXPECT_EQ(BashCompletes("orvasse -k /x check pods --inc"), "--includeOk\n");
  EXPECT_EQ(BashCompletes("orvasse ver"), "version\n");
}

TEST(CommandLine, FishCompletionAsksTheProgram) {
  if (access("/usr/bin/fish", X_OK) != 0) GTEST_SKIP() << "fish is not installed";
  // "complete -C" prints one candidate per line, with a tab before the description if there is
  // one; that is why "pods" stands alone and --includeOk has text after it. --no-config keeps the
  // user's own fish settings out.
  std::string out = InShell({"/usr/bin/fish", "--no-config", "-c"},
                            "orvasse completion fish | source\n"
                            "complete -C'orvasse check po'\n"
                            "complete -C'orvasse check pods --inc'\n");
  EXPECT_EQ(out, "pods\n--includeOk\tinclude all results in message, including OK results\n");
}

TEST(CommandLine, ZshCompletionAsksTheProgram) {
  if (access("/usr/bin/zsh", X_OK) != 0) GTEST_SKIP() << "zsh is not installed";
  // The completion system's functions are stood in for: they print what the script hands them.
  std::string out = InShell({"/usr/bin/zsh", "-f", "-c"},
                            "compdef() { print \"compdef $*\" }\n"
                            "_describe() { print -l -- \"${(@P)4}\" }\n"
                            "_files() { print FILES }\n"
                            "source <(orvasse completion zsh)\n"
                            "words=(orvasse check po); CURRENT=3; _orvasse\n"
                            "words=(orvasse check pods --inc); CURRENT=4; _orvasse\n"
                            "words=(orvasse -k ''); CURRENT=3; _orvasse\n");
  EXPECT_EQ(out,
            "compdef _orvasse orvasse\npods\n"
            "--includeOk:include all results in message, including OK results\nFILES\n");
}

}  // namespace
