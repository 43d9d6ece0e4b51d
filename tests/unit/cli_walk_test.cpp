/*
 * Runs whole command lines through CliTestTree::Execute and checks what they leave behind: the log
 * of steps, the option values, the printed text and the returned message. Joined and Changed
 * flatten the log and the options into strings, so one table row can state the outcome. Further
 * tests pin the help option, the order of the steps around the required-option check, and an
 * exception thrown by a step.
 */
#include <gtest/gtest.h>

#include "cli_test_tree.h"

namespace {

std::string Joined(const std::vector<std::string>& items) {
  std::string text;
  for (const auto& item : items) text += (text.empty() ? "" : " | ") + item;
  return text;
}

// The option values that differ from their defaults.
std::string Changed(const CliTestTree& t) {
  // Items come in this fixed order, not in command-line order: -vcfile gives "config=file
  // verbose". The tree starts limit at 0, so the comparison with 21 also relies on the option's
  // declaration storing its default.
  std::string text;
  auto add = [&](const std::string& item) { text += (text.empty() ? "" : " ") + item; };
  if (!t.config.empty()) add("config=" + t.config);
  if (t.verbose) add("verbose");
  if (t.all) add("all");
  if (t.json) add("json");
  if (t.limit != 21) add("limit=" + std::to_string(t.limit));
  if (!t.node.empty()) add("node=" + t.node);
  if (t.path != "/var/lib/x") add("path=" + t.path);
  return text;
}

struct WalkCase {
  std::vector<std::string> args;
  std::string log;      // the steps that ran; "" when help was printed
  std::string changed;  // option values afterwards
  std::string error;    // the returned message, "" for none
};

TEST(CliWalk, OptionPlacementValuesAndSubcommands) {
  // A value option takes the next word whatever it is: in "group -c plain" the word plain becomes
  // the config, and group, having no action, prints help. The equals sign after a short option is
  // dropped when text follows, so -c=file gives "file", but -c= gives the value "=". An empty
  // value counts as given, which is why --zone= meets the requirement, and 0x1F is read as
  // hexadecimal 31.
  const WalkCase cases[] = {
      // Root options stand anywhere; options of a command after its name only.
      {{"-c", "a.conf", "group", "plain"}, "pre plain | run plain | post plain", "config=a.conf", ""},
      {{"group", "-c", "a.conf", "plain"}, "pre plain | run plain | post plain", "config=a.conf", ""},
      {{"group", "plain", "-c", "a.conf"}, "pre plain | run plain | post plain", "config=a.conf", ""},
      {{"group", "--all", "plain"}, "pre plain | run plain | post plain", "all", ""},
      {{"group", "plain", "--all"}, "pre plain | run plain | post plain", "all", ""},
      {{"--all", "group", "plain"}, "", "", "unknown flag: --all"},
      // A known boolean stands alone; a value option and an unknown one take the next word.
      {{"group", "-v", "plain"}, "pre plain | run plain | post plain", "verbose", ""},
      {{"group", "-c", "plain"}, "", "config=plain", ""},
      {{"--nosuch", "x", "info"}, "", "", "unknown flag: --nosuch"},
      {{"-x", "info"}, "", "", "unknown shorthand flag: 'x' in -x"},
      // Last value wins, across the whole walk.
      {{"-c", "a", "group", "-c", "b", "plain", "-c", "c"}, "pre plain | run plain | post plain", "config=c", ""},
      {{"-v", "info", "--verbose=false"}, "root-pre info | run info", "", ""},
      // Value forms.
      {{"--config=x=y", "info"}, "root-pre info | run info", "config=x=y", ""},
      {{"info", "-cfile"}, "root-pre info | run info", "config=file", ""},
      {{"info", "-c=file"}, "root-pre info | run info", "config=file", ""},
      {{"info", "-c="}, "root-pre info | run info", "config==", ""},
      {{"info", "-c", "-v"}, "root-pre info | run info", "config=-v", ""},
      {{"group", "plain", "-vaj"}, "pre plain | run plain | post plain", "verbose all json", ""},
      {{"group", "plain", "-vcfile"}, "pre plain | run plain | post plain", "config=file verbose", ""},
      {{"group", "plain", "-jv=0"}, "pre plain | run plain | post plain", "json", ""},
      {{"group", "leaf", "--node", "n", "--zone=", "--limit", "0x1F"},
       "pre leaf | run leaf | post leaf",
       "limit=31 node=n",
       ""},
      {{"group", "leaf", "--node=", "--zone", "", "--path", ""}, "pre leaf | run leaf | post leaf", "path=", ""},
      // Plain words: a subcommand, positional arguments, or, after a command that only
      // groups others, an unknown command.
      {{"info", "group", "plain"}, "root-pre info | run info group,plain", "", ""},
      {{"group", "nosuch", "plain"}, "", "", "unknown command \"nosuch\" for \"tool group\""},
      {{"nosuch"}, "", "", "unknown command \"nosuch\" for \"tool\""},
      {{"-", "info"}, "", "", "unknown command \"-\" for \"tool\""},
      {{"info", "", "-"}, "root-pre info | run info ,-", "", ""},
      {{"group", "plain", "--", "-v", "--all"}, "pre plain | run plain -v,--all | post plain", "", ""},
      {{"--", "info"}, "", "", "unknown command \"info\" for \"tool\""},
      {{"group", "nosuch", "--help"}, "", "", ""},
  };
  for (const auto& c : cases) {
    // Log, output and option values pile up in the tree, so each row needs a new one.
    CliTestTree t;
    auto error = t.Execute(c.args);
    std::string where = "args: " + Joined(c.args);
    EXPECT_EQ(error.value_or(""), c.error) << where;
    EXPECT_EQ(Joined(t.log), c.log) << where;
    EXPECT_EQ(Changed(t), c.changed) << where;
    // A row with neither steps nor an error must have printed something; in the other rows the
    // output has to stay empty.
    EXPECT_EQ(t.out.empty(), !c.log.empty() || !c.error.empty()) << where << "\n" << t.out;  // help went out
  }
}

TEST(CliWalk, HelpOptionAnywhereShowsTheReachedCommandsHelpWithoutRunningIt) {
  // leaf requires node and zone, and none of these lines gives them, so help must win over the
  // required-option check. The first list spells out its type because the bare ones after it offer
  // none to deduce.
  for (const auto& args : {std::vector<std::string>{"group", "leaf", "--help"},
                           {"group", "leaf", "-h"},
                           {"-h", "group", "leaf"},
                           {"group", "--help", "leaf"},
                           {"group", "leaf", "-vh"}}) {
    CliTestTree t;
    EXPECT_EQ(t.Execute(args), std::nullopt);
    EXPECT_TRUE(t.out.starts_with("Leaf with a limit\n\nUsage:\n  tool group leaf [flags]\n")) << t.out;
    EXPECT_EQ(t.err, "");
    EXPECT_TRUE(t.log.empty()) << Joined(t.log);
  }
  CliTestTree t;
  // An explicit false is no request for help, so the command runs and needs its required options
  // again.
  t.Execute({"group", "leaf", "--help=false", "--node=n", "--zone=z"});
  EXPECT_EQ(Joined(t.log), "pre leaf | run leaf | post leaf");
}

TEST(CliLifecycle, NearestPreRunThenRequiredOptionsThenRunThenPostRun) {
  CliTestTree t;
  // The pre-run step of group replaces the one of root instead of adding to it, hence no root-pre
  // in the log. Both missing options are named in one message.
  auto error = t.Execute({"group", "leaf", "extra"});
  EXPECT_EQ(error, "required flag(s) \"node\", \"zone\" not set");
  EXPECT_EQ(Joined(t.log), "pre leaf");  // the pre-run step ran first; nothing after the failure
  EXPECT_EQ(t.out, "");

  CliTestTree one;
  EXPECT_EQ(one.Execute({"group", "leaf", "--zone", "z"}), "required flag(s) \"node\" not set");

  // Given anywhere on the walk, even before the subcommand that declares it.
  CliTestTree given;
  // The tree has no field for region, so the value goes into zone, which plain does not use.
  given.Find({"group"}).AddStringOption("region", "r", "", "region", &given.zone);
  given.Find({"group"}).MarkOptionRequired("region");
  EXPECT_EQ(given.Execute({"group", "-r", "x", "plain"}), std::nullopt);
  EXPECT_EQ(Joined(given.log), "pre plain | run plain | post plain");
}

TEST(CliLifecycle, ErrorsFromStepsPassThroughUntouched) {
  CliTestTree t;
  // Execute returns parsing errors as text, but an exception from a step must reach the caller
  // with its type unchanged.
  t.Find({"group"}).PersistentPreRun = [](cli::Command&, const std::vector<std::string>&) {
    throw std::runtime_error("cannot connect");
  };
  EXPECT_THROW(t.Execute({"group", "plain"}), std::runtime_error);
  EXPECT_EQ(t.err, "");
}

}  // namespace
