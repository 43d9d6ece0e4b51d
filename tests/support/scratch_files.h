#pragma once
// Files for tests that read configuration from disk or start servers that keep state there: a
// private temporary folder, whole files read and written, and certificate material made with
// the openssl command.
#include <string>

namespace testing_files {

class ScratchDir {
 public:
  // A new folder under $TMPDIR (else /tmp) named prefix-XXXXXX; removed with all it holds.
  explicit ScratchDir(const std::string& prefix = "orvasse-test");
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
KeyPair MakeKeyPair(const ScratchDir& dir, const std::string& algorithm = "ec",
                    const std::string& subject = "/CN=orvasse-test");

// The whole file, or "" when it cannot be read (a log not written yet).
std::string ReadFile(const std::string& path);

// Writes text to path, creating its folders.
void WriteFile(const std::string& path, const std::string& text);

}  // namespace testing_files
