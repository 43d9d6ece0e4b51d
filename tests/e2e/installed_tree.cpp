/*
 * Runs the build's install step through cmake and lists the files below a folder; the build folder
 * and prefix are compiled in as macros.
 */
#include "installed_tree.h"

#include <filesystem>

namespace e2e {

ProcessResult InstallBuild(const std::string& destdir, const std::string& prefix) {
  // flock holds the lock file while cmake runs, which also keeps other test processes waiting.
  std::vector<std::string> argv = {"/usr/bin/flock", BuildDir() + "/install.lock", CMAKE_COMMAND, "--install",
                                   BuildDir()};
  if (!prefix.empty()) argv.insert(argv.end(), {"--prefix", prefix});
  ProcessOptions options;
  // A DESTDIR inherited from the caller would redirect the install, so it is removed, not just
  // left unset here.
  if (destdir.empty()) {
    options.unsetEnv.push_back("DESTDIR");
  } else {
    options.extraEnv["DESTDIR"] = destdir;
  }
  options.timeout = std::chrono::seconds(120);
  return RunProcess(argv, options);
}

std::string ConfiguredPrefix() { return ORVASSE_INSTALL_PREFIX; }
std::string BuildDir() { return ORVASSE_BUILD_DIR; }

std::set<std::string> FilesBelow(const std::string& root) {
  std::set<std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
    if (!entry.is_directory()) files.insert(std::filesystem::relative(entry.path(), root).string());
  return files;
}

}  // namespace e2e
