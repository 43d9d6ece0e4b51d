/*
 * Copies a private CA's PEM file into a scratch folder, indexes it with openssl rehash, and lists
 * the environments that do or do not make a run trust that CA.
 */
#include "private_ca_roots.h"

#include <stdexcept>

#include "process.h"

namespace e2e {

PrivateCaRoots::PrivateCaRoots(const std::string& caFile) : hashed_("private-ca") {
  hashed_.Write("ca.pem", testing_files::ReadFile(caFile));
  // The folder arrives as $0, so the shell never parses its path as script.
  auto rehash = RunProcess({"/bin/sh", "-c", "openssl rehash \"$0\"", hashed_.path()});
  if (rehash.exitCode != 0) throw std::runtime_error("openssl rehash failed: " + rehash.err);
  cases_ = {
      {"the system's alone", {}, false},
      {"SSL_CERT_FILE", {{"SSL_CERT_FILE", caFile}}, true},
      {"SSL_CERT_DIR", {{"SSL_CERT_DIR", hashed_.path()}}, true},
  };
}

}  // namespace e2e
