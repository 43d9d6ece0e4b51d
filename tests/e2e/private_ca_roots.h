#pragma once
// The ways a run may be given the roots that trust a private CA: none (the system's roots
// alone), SSL_CERT_FILE naming its PEM file, SSL_CERT_DIR naming a folder that
// `openssl rehash` prepared.
#include <map>
#include <string>
#include <vector>

#include "scratch_files.h"

namespace e2e {

struct TrustRootsCase {
  const char* roots;                       // for the trace
  std::map<std::string, std::string> env;  // added to the run's environment
  bool trusted;
};

class PrivateCaRoots {
 public:
  // Throws when the folder cannot be prepared.
  explicit PrivateCaRoots(const std::string& caFile);
  const std::vector<TrustRootsCase>& Cases() const { return cases_; }

 private:
  testing_files::ScratchDir hashed_;
  std::vector<TrustRootsCase> cases_;
};

}  // namespace e2e
