// The manual page the build writes: clean for the roff linters, and showing every command and
// every option row that the program's own help shows.
#include <gtest/gtest.h>
#include <unistd.h>

#include <regex>
#include <string>
#include <vector>

#include "installed_tree.h"
#include "process.h"

namespace {

std::string ManPage() { return e2e::BuildDir() + "/generated/orvasse.1"; }

TEST(ManPage, LintersReportNothing) {
  auto groff = e2e::RunProcess({"/usr/bin/groff", "-man", "-Tutf8", "-ww", "-z", ManPage()});
  EXPECT_EQ(groff.exitCode, 0);
  EXPECT_EQ(groff.err, "");
  if (access("/usr/bin/mandoc", X_OK) != 0) GTEST_SKIP() << "mandoc is not installed; groff found nothing";
  auto mandoc = e2e::RunProcess({"/usr/bin/mandoc", "-Tlint", "-W", "all", ManPage()});
  EXPECT_EQ(mandoc.exitCode, 0);
  EXPECT_EQ(mandoc.out + mandoc.err, "");
}

// Runs of blanks and line feeds as one blank, so wrapped text compares with one line.
std::string Collapsed(const std::string& text) { return std::regex_replace(text, std::regex("\\s+"), " "); }

// The lines of a help section ("Available Commands:", "Flags:") up to the blank line after it.
std::vector<std::string> HelpSection(const std::string& help, const std::string& heading) {
  std::vector<std::string> lines;
  size_t at = help.find("\n" + heading + "\n");
  if (at == std::string::npos) return lines;
  for (at += heading.size() + 2; at < help.size();) {
    size_t end = help.find('\n', at);
    std::string line = help.substr(at, end - at);
    if (line.empty()) break;
    lines.push_back(line);
    at = end == std::string::npos ? help.size() : end + 1;
  }
  return lines;
}

TEST(ManPage, ShowsEveryCommandAndOptionRowOfTheHelp) {
  auto man = e2e::RunProcess({"/usr/bin/man", "--local-file", ManPage()},
                             {.extraEnv = {{"MANWIDTH", "1000"}, {"MANPAGER", "cat"}}});
  ASSERT_EQ(man.exitCode, 0) << man.err;
  const std::string page = Collapsed(man.out);

  // Every command help lists, found as the help of its parent lists it.
  std::vector<std::vector<std::string>> pending = {{}};
  int commands = 0, options = 0;
  while (!pending.empty()) {
    std::vector<std::string> path = pending.back();
    pending.pop_back();
    std::vector<std::string> args = path;
    args.push_back("--help");
    auto help = e2e::RunOrvasse(args);
    ASSERT_EQ(help.exitCode, 0) << help.err;
    std::string shown = "orvasse";
    for (const auto& word : path) shown += " " + word;
    if (!path.empty()) {
      EXPECT_NE(page.find(" " + shown + " "), std::string::npos) << "no command " << shown;
      ++commands;
    }
    for (const auto& line : HelpSection(help.out, "Available Commands:")) {
      std::vector<std::string> child = path;
      child.push_back(line.substr(2, line.find(' ', 2) - 2));
      pending.push_back(child);
    }
    // "  -k, --kubeconfig string   specific kubeconfig path": the names and value type, then the help.
    static const std::regex row("^ +(.*?--\\S+(?: [a-z]+)?) {3,}(.*)$");
    for (const auto& line : HelpSection(help.out, "Flags:")) {
      std::smatch match;
      ASSERT_TRUE(std::regex_match(line, match, row)) << line;
      if (match[1] == "-h, --help" && !path.empty()) continue;  // each command's own, shown once
      EXPECT_NE(page.find(" " + match[1].str() + " " + Collapsed(match[2].str())), std::string::npos)
          << shown << ": no option row " << line;
      ++options;
    }
  }
  // The walk went through the whole tree: the 13 checks and more, and their options.
  EXPECT_GT(commands, 13);
  EXPECT_GE(options, 15);
}

}  // namespace
