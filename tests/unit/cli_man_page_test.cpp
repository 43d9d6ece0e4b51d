/*
 * Pins the conversion of a Markdown-like source and a command tree into a roff manual page. The
 * Roff tests cover escaping and wrapping alone, the ManSource tests the splitting of a source into
 * sections of blocks, and the ManPage tests join both halves: CliTestTree supplies commands and
 * options, kSource the hand-written text, and the result must equal kPage. Bad input has to raise
 * support::Error with the exact message given.
 */
#include <gtest/gtest.h>

#include "cli/builtin_commands.h"
#include "cli/man_page.h"
#include "cli/man_source.h"
#include "cli/roff.h"
#include "cli_test_tree.h"
#include "support/error.h"

namespace {

TEST(Roff, EscapesTextCodeAndInlineMarkup) {
  struct Case {
    std::string (*render)(std::string_view);
    std::string in, out;
  };
  // Broken UTF-8 yields one replacement mark for each bad byte: the cut sequence E2 82 gives two.
  // Inline marks with no partner, or with nothing between them, stay as typed.
  const Case cases[] = {
      {cli::RoffText, R"(C:\path)", R"(C:\epath)"},
      {cli::RoffText, "read-only", "read-only"},
      {cli::RoffText, "a ¦ b", R"(a \[u00A6] b)"},
      {cli::RoffText, "\xF0\x9F\x99\x82", R"(\[u1F642])"},
      {cli::RoffText, "bad \xFF byte", R"(bad \[uFFFD] byte)"},
      {cli::RoffText, "cut \xE2\x82", R"(cut \[uFFFD]\[uFFFD])"},
      {cli::RoffCode, "--kubeconfig", R"(\%\-\-kubeconfig)"},
      {cli::RoffCode, "check pods -a", R"(\%check \%pods \%\-a)"},
      {cli::RoffInline, "use `--all` here", R"(use \fB\%\-\-all\fR here)"},
      {cli::RoffInline, "**bold** and *it*", R"(\fBbold\fR and \fIit\fR)"},
      {cli::RoffInline, "a * b and `", "a * b and `"},
      {cli::RoffInline, "empty `` and **", "empty `` and **"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.render(c.in), c.out) << c.in;
}

TEST(Roff, GuardsRequestsAndWrapsAtEightyBytes) {
  // roff reads a line starting with a dot or an apostrophe as a request; the zero-width \& in
  // front makes it plain text.
  EXPECT_EQ(cli::RoffLine(".kube is a folder"), R"(\&.kube is a folder)");
  EXPECT_EQ(cli::RoffLine("'quoted'"), R"(\&'quoted')");
  EXPECT_EQ(cli::RoffLine("plain"), "plain");

  std::string words;
  for (int i = 0; i < 30; ++i) words += "word" + std::to_string(i) + " ";
  // words already ends in a blank, so two blanks stand before .dot. The rejoined text has one,
  // which shows that wrapping collapses runs of blanks.
  std::string wrapped = cli::RoffWrapped(words + " .dot");
  size_t start = 0;
  std::string rejoined;
  while (start < wrapped.size()) {
    size_t end = wrapped.find('\n', start);
    // This must stop the test: with npos, end + 1 would wrap to 0 and the loop would start over
    // forever.
    ASSERT_NE(end, std::string::npos) << "every line ends with a line feed";
    std::string line = wrapped.substr(start, end - start);
    // The limit itself is allowed: word0 to word12 take 50 + 18 bytes plus 12 blanks, exactly 80.
    EXPECT_LE(line.size(), 80u) << line;
    EXPECT_FALSE(line.starts_with(".")) << line;
    rejoined += (rejoined.empty() ? "" : " ") + line;
    start = end + 1;
  }
  EXPECT_EQ(rejoined, words + ".dot");
  // A word longer than the limit is not split; it gets a line of its own.
  EXPECT_EQ(cli::RoffWrapped(std::string(100, 'x')), std::string(100, 'x') + "\n");
  EXPECT_EQ(cli::RoffWrapped(""), "");
}

TEST(ManSource, ReadsSectionsParagraphsItemsAndLiteralBlocks) {
  // The title and the HTML comment stand before the first section, yet they count neither as text
  // nor as a mistake.
  auto sections = cli::ReadManSource(
      "# tool(1)\n"
      "<!-- a note -->\n"
      "## DESCRIPTION\n"
      "First line\n"
      "second line.\n"
      "\n"
      "Next paragraph.\n"
      "## EXIT STATUS\n"
      "- `0`\n"
      "  all fine,\n"
      "    said twice\n"
      "- `2`\n"
      "```\n"
      "tool run  \n"
      "\n"
      "```\n");
  ASSERT_EQ(sections.size(), 2u);
  EXPECT_EQ(sections[0].name, "DESCRIPTION");
  ASSERT_EQ(sections[0].blocks.size(), 2u);
  EXPECT_EQ(sections[0].blocks[0].lines, (std::vector<std::string>{"First line", "second line."}));
  EXPECT_EQ(sections[0].blocks[1].lines, (std::vector<std::string>{"Next paragraph."}));
  const auto& items = sections[1].blocks;
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].kind, cli::ManBlock::Kind::Item);
  EXPECT_EQ(items[0].term, "`0`");
  EXPECT_EQ(items[0].lines, (std::vector<std::string>{"all fine,", "said twice"}));
  EXPECT_EQ(items[1].term, "`2`");
  EXPECT_TRUE(items[1].lines.empty());
  EXPECT_EQ(items[2].kind, cli::ManBlock::Kind::Literal);
  // The fence also ends the second item. Inside it the empty line survives, but the blanks after
  // "tool run" do not.
  EXPECT_EQ(items[2].lines, (std::vector<std::string>{"tool run", ""}));
}

TEST(ManSource, NamesTheLineOfAMistake) {
  const std::pair<const char*, const char*> cases[] = {
      {"text\n## NAME\n", "line 1: text before the first section (## NAME)"},
      {"## A\n- `x`\nnot indented\n", "line 3: the text of an item is indented by two blanks"},
      {"## A\ntext\n  indented\n", "line 3: an indented line outside an item"},
      {"## A\n```\nopen\n", "line 2: ``` block without its closing ```"},
  };
  for (const auto& [source, message] : cases) {
    try {
      cli::ReadManSource(source);
      ADD_FAILURE() << "no error for " << source;
    } catch (const support::Error& e) {
      EXPECT_STREQ(e.what(), message);
    }
  }
}

// NAME, SYNOPSIS and OPTIONS are empty because their text is generated; the headings merely fix
// where it goes. COMMANDS may hold items, and the one for group leaf is added below the tree's own
// description.
constexpr char kSource[] =
    "## NAME\n"
    "## SYNOPSIS\n"
    "## DESCRIPTION\n"
    "A tool.\n"
    "## COMMANDS\n"
    "- `group leaf`\n"
    "  Judges leaves.\n"
    "## OPTIONS\n"
    "## SEE ALSO\n"
    "**other**(1)\n";

// Commands and options appear in name order, and an option is listed once, under the command that
// declares it. A default shows when it says something: limit has 21 and path its quoted string,
// while false and empty strings are left out.
const char kPage[] = R"(.\" Generated from the program's command tree and the page's source; edit those.
.TH TOOL 1 "2025-05-01" "tool 1.0" "User Commands"
.SH NAME
tool \- A tool for tests
.SH SYNOPSIS
\fB\%tool \%completion\fR {\fB\%bash\fR | \fB\%fish\fR | \fB\%powershell\fR |
\fB\%zsh\fR} [\fIoptions\fR]
.br
\fB\%tool \%group\fR {\fB\%leaf\fR | \fB\%plain\fR} [\fIoptions\fR]
.br
\fB\%tool \%help\fR [command] [\fIoptions\fR]
.br
\fB\%tool \%info\fR [\fIoptions\fR]
.SH DESCRIPTION
A tool.
.SH COMMANDS
.TP
\fB\%tool \%completion\fR
Generate the autocompletion script for the specified shell
.TP
\fB\%tool \%completion \%bash\fR
Generate the autocompletion script for bash
.TP
\fB\%tool \%completion \%fish\fR
Generate the autocompletion script for fish
.TP
\fB\%tool \%completion \%powershell\fR
Generate the autocompletion script for powershell
.TP
\fB\%tool \%completion \%zsh\fR
Generate the autocompletion script for zsh
.TP
\fB\%tool \%group\fR
Group of leaves
.TP
\fB\%tool \%group \%leaf\fR
Leaf with a limit
.br
Judges leaves.
.TP
\fB\%tool \%group \%plain\fR
Leaf without options
.TP
\fB\%tool \%help\fR [command]
Help about any command
.TP
\fB\%tool \%info\fR
Show information
.SH OPTIONS
.SS "Options of every command"
.TP
\fB\%\-c\fR, \fB\%\-\-config\fR \fIstring\fR
config file
.TP
\fB\%\-h\fR, \fB\%\-\-help\fR
help for tool
.TP
\fB\%\-v\fR, \fB\%\-\-verbose\fR
verbose output
.SS "Options of tool group and every command under it"
.TP
\fB\%\-a\fR, \fB\%\-\-all\fR
all of them
.TP
\fB\%\-j\fR, \fB\%\-\-json\fR
json output
.SS "Options of tool group leaf"
.TP
\fB\%\-\-limit\fR \fIint\fR
the limit (default 21)
.TP
\fB\%\-\-node\fR \fIstring\fR
the node (required)
.TP
\fB\%\-\-path\fR \fIstring\fR
the path (default "/var/lib/x")
.TP
\fB\%\-\-zone\fR \fIstring\fR
the zone (required)
.SH SEE ALSO
\fBother\fR(1)
)";

const cli::ManPageInfo kInfo{.date = "2025-05-01", .source = "tool 1.0"};

TEST(ManPage, GeneratedSectionsComeFromTheTreeWhereTheSourcePutsThem) {
  CliTestTree tree;
  // Adds the completion and help commands, which CliTestTree does not declare but kPage lists.
  cli::AddBuiltinCommands(*tree.root);
  EXPECT_EQ(cli::ManPage(*tree.root, cli::ReadManSource(kSource), kInfo), kPage);
}

TEST(ManPage, RefusesASourceThatDisagreesWithTheTree) {
  // Leaving OPTIONS out and giving NAME twice break the same exactly-once rule. An item must name
  // a command of the tree, by its path without the program name, and no command may have two
  // items.
  const std::pair<std::string, std::string> cases[] = {
      {"## NAME\n## SYNOPSIS\n## COMMANDS\n", "the source needs section OPTIONS exactly once, where it is to stand"},
      {std::string(kSource) + "## NAME\n", "the source needs section NAME exactly once, where it is to stand"},
      {"## NAME\ntext\n## SYNOPSIS\n## COMMANDS\n## OPTIONS\n",
       "section NAME comes from the command tree; it takes no text"},
      {"## NAME\n## SYNOPSIS\n## COMMANDS\n- `group gone`\n  x\n## OPTIONS\n",
       "COMMANDS: no command \"group gone\" in the command tree"},
      {"## NAME\n## SYNOPSIS\n## COMMANDS\n- `info`\n- `info`\n## OPTIONS\n", "COMMANDS: \"info\" twice"},
      {"## NAME\n## SYNOPSIS\n## COMMANDS\nprose\n## OPTIONS\n",
       "COMMANDS holds only items naming a command: - `command path`"},
  };
  CliTestTree tree;
  for (const auto& [source, message] : cases) {
    try {
      cli::ManPage(*tree.root, cli::ReadManSource(source), kInfo);
      ADD_FAILURE() << "no error for " << source;
    } catch (const support::Error& e) {
      EXPECT_EQ(e.what(), message);
    }
  }
}

TEST(ManPage, EveryCommandNeedsADescriptionOrAnItem) {
  CliTestTree tree;
  // The new command gets a name and an action but no description, so the tree offers no text for
  // it.
  tree.Find({"group"}).AddCommand(std::make_unique<cli::Command>("bare")).Run = [](cli::Command&, const auto&) {};
  const char source[] = "## NAME\n## SYNOPSIS\n## COMMANDS\n## OPTIONS\n";
  try {
    cli::ManPage(*tree.root, cli::ReadManSource(source), kInfo);
    ADD_FAILURE() << "no error for a command without description";
  } catch (const support::Error& e) {
    EXPECT_STREQ(e.what(), "COMMANDS: \"group bare\" has no description; add an item - `group bare`");
  }
  // The item alone now satisfies the rule. Its text follows the command line directly, without the
  // .br that kPage shows between a description and an item.
  std::string described = "## NAME\n## SYNOPSIS\n## COMMANDS\n- `group bare`\n  Bare leaf.\n## OPTIONS\n";
  EXPECT_NE(cli::ManPage(*tree.root, cli::ReadManSource(described), kInfo)
                .find(".TP\n\\fB\\%tool \\%group \\%bare\\fR\nBare leaf.\n"),
            std::string::npos);
}

}  // namespace
