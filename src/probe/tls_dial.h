#pragma once
// The TLS side of a host probe: a connection to host:443, a client handshake with the host
// name as server name, and the server's certificate.
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "net/handles.h"
#include "probe/certificate.h"

namespace probe {

struct TlsDialOptions {
  bool insecure = false;  // verify neither the chain nor the host name
  std::chrono::milliseconds connectTimeout{10000};
  std::chrono::milliseconds handshakeTimeout{10000};
};

struct TlsDialResult;

// An established TLS connection; closed (close_notify, then the socket) when destroyed.
class TlsConnection {
 public:
  TlsConnection(TlsConnection&&) noexcept = default;
  TlsConnection& operator=(TlsConnection&&) noexcept = default;
  ~TlsConnection();

  // The host name check of an established connection: it needs a chain that the handshake
  // verified ("tls: handshake did not verify certificate chain" otherwise). None when it passes.
  std::optional<std::string> VerifyHostname(const std::string& host) const;
  // The first certificate the server presented.
  LeafCertificate Leaf() const;

 private:
  friend TlsDialResult DialTls(const std::string& host, const TlsDialOptions& options);
  TlsConnection() = default;

  net::CurlEasy tcp_;   // owns the socket
  net::SslCtxPtr ctx_;  // holds the verification's observation
  net::SslPtr ssl_;
  bool verified_ = false;
};

struct TlsDialResult {
  std::optional<TlsConnection> connection;
  std::string error;  // Go's wording: "dial tcp ...", "tls: failed to verify certificate: x509: ..."
};

TlsDialResult DialTls(const std::string& host, const TlsDialOptions& options);

}  // namespace probe
