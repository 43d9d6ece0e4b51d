#pragma once
// What a TLS handshake shows: when it started and ended (for a handshake time limit) and
// Go's text for a certificate that failed verification.
#include <curl/curl.h>

#include <chrono>
#include <optional>
#include <string>

namespace net {

struct TlsObservation {
  std::string verifyName;  // the name the server certificate must carry
  bool verifyPeer = true;
  std::optional<std::chrono::steady_clock::time_point> handshakeStarted;
  bool handshakeDone = false;
  std::optional<std::string> verifyError;  // "x509: certificate signed by unknown authority", ...
};

// For CURLOPT_SSL_CTX_FUNCTION with CURLOPT_SSL_CTX_DATA pointing to a
// std::shared_ptr<TlsObservation>: ties the observation to the new connection's TLS context,
// which keeps it alive as long as the connection lives.
CURLcode ObserveTls(CURL* curl, void* sslContext, void* observation);

// Where nothing names the roots to trust: handle's connections trust OpenSSL's default verify
// paths, which SSL_CERT_FILE and SSL_CERT_DIR replace as they do Go's system pool (libcurl's own
// default bundle ignores both), and are observed as ObserveTls does. CURLOPT_SSL_CTX_DATA as
// for ObserveTls.
void UseSystemRootsAndObserveTls(CURL* handle);

}  // namespace net
