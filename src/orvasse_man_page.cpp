// A build tool: writes orvasse's manual page from its command tree and the page's hand-written
// source. Usage: orvasse_man_page SOURCE OUTPUT DATE VERSION
#include <fstream>
#include <iostream>
#include <sstream>

#include "cli/builtin_commands.h"
#include "cli/command.h"
#include "cli/man_page.h"
#include "cli/man_source.h"
#include "commands/root.h"
#include "support/error.h"

int main(int argc, char** argv) {
  if (argc != 5) {
    std::cerr << "usage: orvasse_man_page SOURCE OUTPUT DATE VERSION\n";
    return 2;
  }
  const std::string sourcePath = argv[1], outputPath = argv[2];
  std::ifstream in(sourcePath);
  std::stringstream source;
  source << in.rdbuf();
  if (!in) {
    std::cerr << sourcePath << ": cannot be read\n";
    return 1;
  }
  try {
    auto root = commands::NewRootCmd();
    // The commands the parser adds when it runs (help, completion) belong on the page too.
    cli::AddBuiltinCommands(*root);
    const cli::ManPageInfo info{.date = argv[3], .source = "orvasse " + std::string(argv[4])};
    std::string page = cli::ManPage(*root, cli::ReadManSource(source.str()), info);
    std::ofstream out(outputPath, std::ios::binary);
    out << page;
    if (!out.flush()) {
      std::cerr << outputPath << ": cannot be written\n";
      return 1;
    }
  } catch (const support::Error& e) {
    std::cerr << sourcePath << ": " << e.what() << "\n";
    return 1;
  }
  return 0;
}
