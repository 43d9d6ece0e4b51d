/*
 * Checks shell completion at two levels. The first test calls cli::Complete directly with the
 * words typed so far and compares the formatted answer; the others run the hidden request commands
 * and the script generator through Execute, looking at both output streams.
 */
#include <gtest/gtest.h>

#include "cli/complete.h"
#include "cli_test_tree.h"

namespace {

// The answer lists one candidate per line and ends with a directive: ":4" keeps the shell from
// offering file names, ":0" lets it do so.
struct CompleteCase {
  std::vector<std::string> words;  // after the program name; the last is being completed
  std::string answer;              // the protocol text without descriptions
};

// Required options still missing are offered alone; once --node and --zone are given, "--l" finds
// --limit. A single "-" lists long and short forms, "--" the long ones only.
TEST(CliComplete, OffersSubcommandsAndOptionsOfTheCommandReached) {
  const CompleteCase cases[] = {
      {{""}, "completion\ngroup\nhelp\ninfo\n:4\n"},  // the hidden request commands are not offered
      {{"gr"}, "group\n:4\n"},
      {{"group", "p"}, "plain\n:4\n"},
      {{"-v", "-c", "x", "group", "--json", "l"}, "leaf\n:4\n"},
      {{"group", "x"}, ":4\n"},
      {{"info", "a", ""}, ":0\n"},  // positional words: nothing to offer, file names allowed
      {{"group", "plain", "--j"}, "--json\n:4\n"},
      {{"group", "plain", "-"}, "--all\n-a\n--config\n-c\n--json\n-j\n--verbose\n-v\n--help\n-h\n:4\n"},
      {{"group", "-a", "plain", "--"}, "--config\n--json\n--verbose\n--help\n:4\n"},  // given ones left out
      {{"group", "leaf", "--"}, "--node\n--zone\n:4\n"},                              // required ones first, alone
      {{"group", "leaf", "--zone", "z", "--"}, "--node\n:4\n"},
      {{"group", "leaf", "--node=n", "--zone=z", "--l"}, "--limit\n:4\n"},
      {{"group", "leaf", ""}, "--node\n--zone\n:0\n"},
      {{"-c", ""}, ":0\n"},  // a value: the shell completes file names
      {{"group", "leaf", "--limit", "1"}, ":0\n"},
      {{"--config=/e"}, ":0\n"},
      {{"group", "plain", "--", "-"}, ":0\n"},  // after "--" nothing is an option
      {{"group", "leaf", "--help", ""}, ":4\n"},
      {{"--bogus=1", "group", ""}, ":0\n"},
      {{"group", "--bogus", ""}, ":0\n"},
  };
  for (const auto& c : cases) {
    // A new tree for each row keeps options parsed in one row from counting as given in the next.
    CliTestTree t;
    t.Execute({"help"});  // adds the built-in commands
    // Brackets make an empty last word visible in a failure message, as "[]".
    std::string where;
    for (const auto& w : c.words) where += "[" + w + "]";
    EXPECT_EQ(cli::FormatCompletion(cli::Complete(*t.root, c.words), false), c.answer) << where;
  }
}

TEST(CliComplete, RequestCommandsAnswerWithAndWithoutDescriptions) {
  CliTestTree t;
  EXPECT_EQ(t.Execute({"__complete", "group", "p"}), std::nullopt);
  EXPECT_EQ(t.out, "plain\tLeaf without options\n:4\n");
  EXPECT_EQ(t.err, "Completion ended with directive: ShellCompDirectiveNoFileComp\n");

  CliTestTree noDesc;
  noDesc.Execute({"__completeNoDesc", "--c"});
  EXPECT_EQ(noDesc.out, "--config\n:4\n");

  CliTestTree failed;
  // A parse error offers nothing and falls back to directive 0; the reason goes to the error
  // stream, so the shell reading the output never sees it.
  failed.Execute({"__complete", "group", "--bogus", ""});
  EXPECT_EQ(failed.out, ":0\n");
  EXPECT_EQ(failed.err,
            "[Error] Error while parsing flags from args [--bogus]: unknown flag: --bogus\n"
            "Completion ended with directive: ShellCompDirectiveDefault\n");
}

TEST(CliComplete, CompletionCommandWritesEachShellsScript) {
  for (const char* shell : {"bash", "zsh", "fish", "powershell"}) {
    CliTestTree t;
    EXPECT_EQ(t.Execute({"completion", shell}), std::nullopt);
    EXPECT_NE(t.out.find(std::string(shell) + " completion for tool"), std::string::npos) << t.out;
    EXPECT_NE(t.out.find("__complete"), std::string::npos);
    EXPECT_EQ(t.err, "");
  }
}

}  // namespace
