// Shell-style patterns on namespace names, and the comma-separated values of repeatable options.
#include <gtest/gtest.h>

#include "cli/complete.h"
#include "cli/help.h"
#include "cli_test_tree.h"
#include "support/csv_record.h"
#include "support/shell_pattern.h"

namespace {

// An empty optional means a malformed pattern, as distinct from one that does not match. "no[" is
// malformed even against "x", where the first letter already differs. Only "^" negates a set, so
// "[!a]" matches "!" itself.
TEST(ShellPattern, MatchesTheWholeNameAsGoPathMatchDoes) {
  struct Case {
    const char* pattern;
    const char* name;
    std::optional<bool> matches;
  };
  const Case cases[] = {
      {"kube-*", "kube-system", true},
      {"kube-*", "kube-", true},
      {"kube-*", "my-kube-system", false},
      {"team-?", "team-a", true},
      {"team-?", "team-ab", false},
      {"*-prod", "shop-prod", true},
      {"*a*b", "xaxxb", true},
      {"*a*b", "xaxxbc", false},
      {"[a-c]*", "batch", true},
      {"[^a-c]*", "batch", false},
      {"[!a]", "!", true},
      {"x\\*", "x*", true},
      {"x\\*", "xy", false},
      {"shop", "shop", true},
      {"", "", true},
      {"", "a", false},
      {"*", "", true},
      {"[a-]", "a", std::nullopt},
      {"kube-[a", "kube-a", std::nullopt},
      {"[]a]", "a", std::nullopt},
      {"a\\", "a", std::nullopt},
      {"[-a]", "a", std::nullopt},
      {"no[", "x", std::nullopt},
      {"[a-b-c]", "a", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(support::MatchShellPattern(c.pattern, c.name), c.matches) << c.pattern;
}

TEST(CsvRecord, ReadsTheFirstRecordOfTheText) {
  using Fields = std::vector<std::string>;
  // Empty text gives no fields at all, while an empty place between commas gives an empty field.
  // Spaces belong to the field, and whatever follows the first line end is ignored.
  const std::pair<std::string, Fields> cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a,b,,c", {"a", "b", "", "c"}},
      {"\"x,y\",z", {"x,y", "z"}},
      {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
      {"a,b\nc,d", {"a", "b"}},
      {"a,b\r\n", {"a", "b"}},
      {" a , b", {" a ", " b"}},
  };
  for (const auto& [text, fields] : cases) {
    auto record = support::ReadCsvRecord(text);
    // Fatal, because std::get throws when the result holds the error text instead of the fields.
    ASSERT_TRUE(std::holds_alternative<Fields>(record)) << text;
    EXPECT_EQ(std::get<Fields>(record), fields) << text;
  }
  // Columns count from 1. The unclosed quote in the second text is noticed only at its end, hence
  // column 4 for three characters.
  const std::pair<std::string, std::string> errors[] = {
      {"a\"b", "parse error on line 1, column 2: bare \" in non-quoted field"},
      {"\"ab", "parse error on line 1, column 4: extraneous or missing \" in quoted-field"},
      {"\"a\"b", "parse error on line 1, column 3: extraneous or missing \" in quoted-field"},
  };
  for (const auto& [text, message] : errors) {
    auto record = support::ReadCsvRecord(text);
    ASSERT_TRUE(std::holds_alternative<std::string>(record)) << text;
    EXPECT_EQ(std::get<std::string>(record), message);
  }
}

TEST(StringListOption, RepeatsAndSplitsAndReadsAsStringsInHelp) {
  CliTestTree t;
  // Starts with a value so that the test can tell that registering the option clears the list.
  std::vector<std::string> names = {"stale"};
  t.Find({"group"}).AddStringListOption("name", "n", "names to use", &names);
  EXPECT_TRUE(names.empty()) << "the default is an empty list";
  // Covers the ways to pass a value: separate, after "=", attached to the short name, and quoted.
  // Each value is split as a CSV record, so the quoted "e,f" stays one name, and repeated options
  // append.
  EXPECT_EQ(t.Execute({"group", "plain", "-n", "a,b", "--name=c", "-nd", "--name", "\"e,f\""}), std::nullopt);
  EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "c", "d", "e,f"}));
  EXPECT_NE(cli::UsageText(t.Find({"group"})).find("\n  -n, --name strings   names to use\n"), std::string::npos)
      << cli::UsageText(t.Find({"group"}));

  // Unlike other options, a repeatable one is offered again once given.
  CliTestTree again;
  again.Find({"group"}).AddStringListOption("name", "n", "names to use", &names);
  again.Execute({"help"});
  // "--all" was given and is no longer offered, while "--name" still is.
  EXPECT_EQ(cli::FormatCompletion(cli::Complete(*again.root, {"group", "plain", "-n", "a", "--all", "--"}), false),
            "--config\n--json\n--name\n--verbose\n--help\n:4\n");

  CliTestTree bad;
  bad.Find({"group"}).AddStringListOption("name", "n", "names to use", &names);
  // The message quotes the value with its inner quote escaped, names both forms of the option and
  // ends with the CSV reader's own error.
  EXPECT_EQ(bad.Execute({"group", "plain", "--name", "a\"b"}),
            "invalid argument \"a\\\"b\" for \"-n, --name\" flag: parse error on line 1, column 2: bare \" in "
            "non-quoted field");
}

TEST(UsageError, AStepsRefusalReadsAsACommandLineError) {
  CliTestTree t;
  // The step is set on the parent "group" but also runs for its subcommand "plain".
  t.Find({"group"}).PersistentPreRun = [](cli::Command&, const std::vector<std::string>&) {
    throw cli::UsageError("flag \"--all\" does not apply here");
  };
  EXPECT_EQ(t.Execute({"group", "plain"}), "flag \"--all\" does not apply here");
  // The usage shown is that of the command that was called, not of the group whose step refused.
  EXPECT_EQ(t.err, "Error: flag \"--all\" does not apply here\n" + cli::UsageText(t.Find({"group", "plain"})) + "\n");
  EXPECT_TRUE(t.log.empty()) << "the run does not start";
}

}  // namespace
