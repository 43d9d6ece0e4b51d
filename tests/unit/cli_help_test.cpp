/*
 * Compares help and usage output with exact text, covering the root, a group and a leaf. Most
 * tests go through Execute on a CliTestTree and look at its streams; one builds its own small
 * command and calls UsageText directly to check the column layout.
 */
#include <gtest/gtest.h>

#include "cli/help.h"
#include "cli_test_tree.h"

namespace {

// Commands and options are listed by name, and the hidden request commands do not appear.
const char kRootHelp[] = R"(A tool for tests

Usage:
  tool [command]

Available Commands:
  completion  Generate the autocompletion script for the specified shell
  group       Group of leaves
  help        Help about any command
  info        Show information

Flags:
  -c, --config string   config file
  -h, --help            help for tool
  -v, --verbose         verbose output

Use "tool [command] --help" for more information about a command.
)";

// The leaf's own options and its help stand apart from those inherited from its parents. The
// required node and zone show no default.
const char kLeafHelp[] = R"(Leaf with a limit

Usage:
  tool group leaf [flags]

Flags:
  -h, --help          help for leaf
      --limit int     the limit (default 21)
      --node string   the node
      --path string   the path (default "/var/lib/x")
      --zone string   the zone

Global Flags:
  -a, --all             all of them
  -c, --config string   config file
  -j, --json            json output
  -v, --verbose         verbose output
)";

// An empty command line is not an error: the root has no action, so its help goes to standard
// output.
TEST(CliHelp, LayoutOfACommandWithoutActionAndOfALeaf) {
  CliTestTree root;
  EXPECT_EQ(root.Execute({}), std::nullopt);
  EXPECT_EQ(root.out, kRootHelp);
  EXPECT_EQ(root.err, "");

  CliTestTree leaf;
  EXPECT_EQ(leaf.Execute({"help", "group", "leaf"}), std::nullopt);
  EXPECT_EQ(leaf.out, kLeafHelp);
}

TEST(CliHelp, GroupListsItsCommandsAndPointsToTheirHelp) {
  CliTestTree t;
  t.Execute({"group"});
  EXPECT_TRUE(
      t.out.starts_with("Group of leaves, long\n\nUsage:\n  tool group [command]\n\nAvailable Commands:\n"
                        "  leaf        Leaf with a limit\n  plain       Leaf without options\n\nFlags:\n"))
      << t.out;
  EXPECT_TRUE(t.out.ends_with("\n\nUse \"tool group [command] --help\" for more information about a command.\n"));
}

// The 21-letter name overruns the command column and is followed by a single space. Defaults of ""
// and 0 are left out, while true and -3 are shown.
TEST(CliHelp, NamesColumnWidensForLongNamesAndDefaultsShowOnlyWhenNotZero) {
  cli::Command root("tool");
  bool flag = false;
  std::string text;
  int64_t number = 0;
  root.AddBoolOption("on", "", true, "on by default", &flag);
  root.AddStringOption("empty", "", "", "no default", &text);
  root.AddIntOption("negative", "n", -3, "below zero", &number);
  root.AddIntOption("zero", "", 0, "zero", &number);
  root.AddCommand(std::make_unique<cli::Command>("averyveryverylongname", "Long")).Run =
      [](cli::Command&, const std::vector<std::string>&) {};
  // Execute has not run on this root, so the built-in help and completion commands are missing
  // from the list.
  EXPECT_EQ(cli::UsageText(root),
            "Usage:\n  tool [command]\n\nAvailable Commands:\n  averyveryverylongname Long\n\nFlags:\n"
            "      --empty string   no default\n"
            "  -h, --help           help for tool\n"
            "  -n, --negative int   below zero (default -3)\n"
            "      --on             on by default (default true)\n"
            "      --zero int       zero\n\n"
            "Use \"tool [command] --help\" for more information about a command.\n");
}

TEST(CliHelp, HelpCommandWithAnUnknownTopic) {
  CliTestTree t;
  // An unknown topic returns no error; the complaint and the root's usage go to the error stream
  // instead.
  EXPECT_EQ(t.Execute({"help", "nosuch", "x"}), std::nullopt);
  EXPECT_EQ(t.out, "");
  EXPECT_EQ(t.err, "Unknown help topic [`nosuch` `x`]\n" + cli::UsageText(*t.root));

  CliTestTree deeper;  // a known command followed by an unknown word shows the known one
  deeper.Execute({"help", "group", "nosuch"});
  EXPECT_EQ(deeper.out, cli::HelpText(deeper.Find({"group"})));
}

}  // namespace
