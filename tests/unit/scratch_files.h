#pragma once
// Files for tests that read configuration from disk: a private temporary folder, and
// certificate material made with the openssl command.
#include <string>

namespace testing_files {

class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& path() const { return path_; }
  // Writes content to name (folders created as needed) and returns the full path.
  std::string Write(const std::string& name, const std::string& content, int mode = 0644) const;

 private:
  std::string path_;
};

struct KeyPair {
  std::string certPem;
  std::string keyPem;
};

// A self-signed certificate with its key; algorithm "rsa" or "ec". Each call makes a new key.
KeyPair MakeKeyPair(const ScratchDir& dir, const std::string& algorithm = "ec");

std::string ReadFile(const std::string& path);

}  // namespace testing_files
