#pragma once
// Server certificate verification for a TLS context: chain to the system's trusted roots,
// validity period and host name, with a failure worded as Go's crypto/tls and crypto/x509
// word it and ranked as they rank it (the leaf's dates, then the host name, then the chain).
#include <openssl/ssl.h>

#include <string>

namespace probe {

class ChainVerifier {
 public:
  explicit ChainVerifier(std::string host) : host_(std::move(host)) {}
  ChainVerifier(const ChainVerifier&) = delete;
  ChainVerifier& operator=(const ChainVerifier&) = delete;

  // Makes every handshake on ctx verify the server this way. The verifier must outlive ctx.
  void Install(SSL_CTX* ctx);
  // "tls: failed to verify certificate: x509: ..." after a rejected chain; empty otherwise.
  const std::string& Failure() const { return failure_; }

 private:
  static int Verify(X509_STORE_CTX* store, void* self);

  std::string host_;
  std::string failure_;
};

}  // namespace probe
