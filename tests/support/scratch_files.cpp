/*
 * Gives tests a temporary folder that lives as long as its ScratchDir, and helpers that fill it.
 * MakeKeyPair lets openssl write its files into such a folder and returns their contents as text,
 * so the pair outlives the folder.
 */
#include "scratch_files.h"

#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testing_files {

ScratchDir::ScratchDir(const std::string& prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
  // mkdtemp replaces the X's in place, so pattern holds the real path afterwards.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

ScratchDir::~ScratchDir() {
  // A test may have closed the folder to its own user; open it again so it can go.
  std::error_code ignored;
  // Errors go into a code because a destructor must not throw.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
  std::filesystem::remove_all(path_, ignored);
}

std::string ScratchDir::Write(const std::string& name, const std::string& content, int mode) const {
  std::string full = (std::filesystem::path(path_) / name).string();
  WriteFile(full, content);
  // The mode is set after writing, so a read-only mode does not block the write and the umask does
  // not alter it.
  chmod(full.c_str(), static_cast<mode_t>(mode));
  return full;
}

KeyPair MakeKeyPair(const ScratchDir& dir, const std::string& algorithm, const std::string& subject) {
  static std::atomic<int> counter{0};
  // The counter keeps a second pair in the same folder from overwriting the first.
  std::string base = dir.path() + "/pair" + std::to_string(counter++);
  std::string newkey = algorithm == "rsa" ? "rsa:2048" : "ec -pkeyopt ec_paramgen_curve:prime256v1";
  std::string command = "openssl req -x509 -newkey " + newkey + " -nodes -keyout " + base + ".key -out " + base +
                        ".crt -days 2 -subj '" + subject + "' >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) throw std::runtime_error("openssl req failed");
  return {ReadFile(base + ".crt"), ReadFile(base + ".key")};
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

}  // namespace testing_files
