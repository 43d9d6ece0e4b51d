/*
 * Pins the exact wording of command-line errors and the text printed with them. Each test runs
 * arguments through Execute on a new CliTestTree, then compares the returned message and what
 * reached the error stream. What follows the message depends on where parsing stopped: the usage
 * of the command reached, or a pointer to a command's help, with suggestions when a word was close
 * to a known command.
 */
#include <gtest/gtest.h>

#include "cli/help.h"
#include "cli/suggestions.h"
#include "cli_test_tree.h"

namespace {

// Short options are read byte by byte. In "-vxq" the v is accepted, so the message quotes only the
// rest, "-xq"; in "-v=" the rest is "=". The first byte of a two-byte character is taken as a
// character of its own, c3, and printed in UTF-8 as c3 83. 9223372036854775808 is 2^63, one more
// than a signed 64-bit integer holds.
TEST(CliErrors, MessagesReadAsPflagAndCobraWordThem) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"info", "--includeOk"}, "unknown flag: --includeOk"},
      {{"info", "--all=1"}, "unknown flag: --all"},
      {{"info", "-x"}, "unknown shorthand flag: 'x' in -x"},
      {{"info", "-vxq"}, "unknown shorthand flag: 'x' in -xq"},
      {{"info", "-\xc3\xa9"}, "unknown shorthand flag: '\xc3\x83' in -\xc3\xa9"},
      {{"info", "--config"}, "flag needs an argument: --config"},
      {{"info", "-c"}, "flag needs an argument: 'c' in -c"},
      {{"info", "-vc"}, "flag needs an argument: 'c' in -c"},
      {{"info", "---x"}, "bad flag syntax: ---x"},
      {{"info", "--=x"}, "bad flag syntax: --=x"},
      {{"info", "--verbose=maybe"},
       "invalid argument \"maybe\" for \"-v, --verbose\" flag: strconv.ParseBool: parsing \"maybe\": invalid syntax"},
      {{"info", "-v="}, "unknown shorthand flag: '=' in -="},
      {{"info", "--verbose="},
       "invalid argument \"\" for \"-v, --verbose\" flag: strconv.ParseBool: parsing \"\": invalid syntax"},
      {{"group", "leaf", "--limit", "abc"},
       "invalid argument \"abc\" for \"--limit\" flag: strconv.ParseInt: parsing \"abc\": invalid syntax"},
      {{"group", "leaf", "--limit=9223372036854775808"},
       "invalid argument \"9223372036854775808\" for \"--limit\" flag: strconv.ParseInt: parsing "
       "\"9223372036854775808\": value out of range"},
      {{"group", "leaf", "--limit", "1\n\"\\"},
       "invalid argument \"1\\n\\\"\\\\\" for \"--limit\" flag: strconv.ParseInt: parsing \"1\\n\\\"\\\\\": invalid "
       "syntax"},
      {{"group", "leaf", "--limit=-"},
       "invalid argument \"-\" for \"--limit\" flag: strconv.ParseInt: parsing \"-\": invalid syntax"},
  };
  for (const auto& [args, message] : cases) {
    CliTestTree t;
    // A run without an error compares as an empty string, so it fails the row.
    EXPECT_EQ(t.Execute(args).value_or(""), message) << args.back();
  }
}

TEST(CliErrors, ErrorInTheReachedCommandGoesWithItsUsage) {
  CliTestTree t;
  EXPECT_EQ(t.Execute({"group", "plain", "--bogus"}), "unknown flag: --bogus");
  EXPECT_EQ(t.out, "");
  EXPECT_EQ(t.err, "Error: unknown flag: --bogus\n" + cli::UsageText(t.Find({"group", "plain"})) + "\n");
  EXPECT_TRUE(t.log.empty());

  // Both missing options are named in one message.
  CliTestTree required;
  required.Execute({"group", "leaf"});
  EXPECT_EQ(required.err, "Error: required flag(s) \"node\", \"zone\" not set\n" +
                              cli::UsageText(required.Find({"group", "leaf"})) + "\n");
}

// The error stands before a later subcommand word, so no usage is printed; even after "group" the
// pointer names the root.
TEST(CliErrors, ErrorBeforeASubcommandWordPointsToTheRootsHelp) {
  for (const auto& args : {std::vector<std::string>{"--bogus=1", "group", "plain"},
                           {"group", "-vx", "plain"},
                           {"--nosuch", "x", "group", "plain"}}) {
    CliTestTree t;
    auto error = t.Execute(args);
    // Fatal on purpose, since the next check dereferences the optional.
    ASSERT_TRUE(error);
    EXPECT_EQ(t.err, "Error: " + *error + "\nRun 'tool --help' for usage.\n");
    EXPECT_EQ(t.out, "");
    EXPECT_TRUE(t.log.empty());
  }
}

// Closeness is not the only ground for a suggestion: "p" is four edits from both leaf and plain,
// yet plain alone is offered because it starts with p. "plaf" is two edits from each, so both
// appear. "PLAIN" is unknown although only its case differs, so lookup minds case while
// suggestions do not. The list is not sorted by distance: for "bsh", fish at 2 comes before zsh at
// 1.
TEST(CliErrors, AnUnknownCommandNamesTheWordAndWhatItMayHaveMeant) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
    std::string suggestions;  // the lines after "Did you mean this?"
    std::string helpOf;
  };
  const Case cases[] = {
      {{"inf"}, "unknown command \"inf\" for \"tool\"", "\tinfo\n", "tool"},
      {{"-v", "grp", "plain"}, "unknown command \"grp\" for \"tool\"", "\tgroup\n", "tool"},
      {{"group", "leef"}, "unknown command \"leef\" for \"tool group\"", "\tleaf\n", "tool group"},
      {{"group", "--all", "PLAIN"}, "unknown command \"PLAIN\" for \"tool group\"", "\tplain\n", "tool group"},
      {{"group", "p"}, "unknown command \"p\" for \"tool group\"", "\tplain\n", "tool group"},
      {{"group", "plaf"}, "unknown command \"plaf\" for \"tool group\"", "\tleaf\n\tplain\n", "tool group"},
      {{"group", "xyzzy", "-v"}, "unknown command \"xyzzy\" for \"tool group\"", "", "tool group"},
      // Hidden commands are never offered.
      {{"__complet"}, "unknown command \"__complet\" for \"tool\"", "", "tool"},
      {{"completion", "bsh"},
       "unknown command \"bsh\" for \"tool completion\"",
       "\tbash\n\tfish\n\tzsh\n",
       "tool completion"},
  };
  for (const auto& c : cases) {
    CliTestTree t;
    EXPECT_EQ(t.Execute(c.args).value_or(""), c.message);
    // Without suggestions the whole block disappears, its blank lines included.
    std::string hint = c.suggestions.empty() ? "" : "\nDid you mean this?\n" + c.suggestions + "\n";
    EXPECT_EQ(t.err, "Error: " + c.message + "\n" + hint + "Run '" + c.helpOf + " --help' for usage.\n");
    EXPECT_EQ(t.out, "");
    EXPECT_TRUE(t.log.empty());
  }
}

// Swapping two neighbours has no cost of its own: "pdos" to "pods" takes two substitutions.
// "kitten" to "sitting" takes two substitutions and one insertion.
TEST(CliErrors, EditDistanceCountsInsertionsDeletionsAndSubstitutionsWithoutCase) {
  const std::tuple<const char*, const char*, size_t> cases[] = {
      {"", "", 0},         {"", "pods", 4},   {"pod", "pods", 1},   {"pdos", "pods", 2}, {"kitten", "sitting", 3},
      {"PODS", "pods", 0}, {"pod", "pvs", 2}, {"chek", "check", 1},
  };
  // Each pair runs in both directions, because the distance must not depend on the order of the
  // arguments.
  for (const auto& [a, b, distance] : cases) {
    EXPECT_EQ(cli::EditDistance(a, b), distance) << a << " " << b;
    EXPECT_EQ(cli::EditDistance(b, a), distance) << b << " " << a;
  }
}

}  // namespace
