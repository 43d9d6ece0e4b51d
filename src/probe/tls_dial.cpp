/*
 * Opens a TCP connection to port 443 with libcurl and runs an OpenSSL client handshake over its
 * socket. DialTls takes the connected curl handle and descriptor from DialTcp, sets up
 * verification in the SSL_CTX, then lets Handshake drive the socket until it finishes, fails or
 * times out. The curl handle stays the socket's owner, so it moves into the TlsConnection and must
 * outlive the SSL object using the descriptor. Callers get a connection only if its leaf
 * certificate has a readable expiry date, which Leaf relies on.
 */
#include "probe/tls_dial.h"

#include <openssl/err.h>
#include <poll.h>

#include <cerrno>

#include "net/certificate_error.h"
#include "net/failure_text.h"
#include "net/tls_observer.h"
#include "probe/transfer_trace.h"

namespace probe {
namespace {

using Clock = std::chrono::steady_clock;

// On failure curl is null and error holds the text. fd is borrowed from curl: it is valid while
// the handle lives and must not be closed on its own.
struct TcpDialResult {
  net::CurlEasy curl;
  int fd = -1;
  std::string error;
};

// libcurl does the name resolution (bounded, in its resolver thread) and the connect.
TcpDialResult DialTcp(const std::string& host, std::chrono::milliseconds timeout) {
  TransferTrace trace;  // before the handle, which may still write to it while it goes
  net::CurlUrlPtr url(curl_url());
  net::CurlEasy curl(curl_easy_init());
  if (!url || !curl) return {nullptr, -1, "dial tcp: out of memory"};
  // The scheme is http although the port is 443: with https, libcurl would run its own TLS
  // handshake before handing over the socket.
  if (curl_url_set(url.get(), CURLUPART_SCHEME, "http", 0) != CURLUE_OK ||
      curl_url_set(url.get(), CURLUPART_HOST, host.c_str(), 0) != CURLUE_OK ||
      curl_url_set(url.get(), CURLUPART_PORT, "443", 0) != CURLUE_OK)
    return {nullptr, -1, net::NoSuchHostText(host)};
  trace.Install(curl.get());
  curl_easy_setopt(curl.get(), CURLOPT_CURLU, url.get());
  curl_easy_setopt(curl.get(), CURLOPT_CONNECT_ONLY, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_PROXY, "");
  curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeout.count()));
  CURLcode code = curl_easy_perform(curl.get());
  if (code != CURLE_OK) return {nullptr, -1, trace.Cause(curl.get(), code, host, nullptr)};
  curl_socket_t fd = CURL_SOCKET_BAD;
  curl_easy_getinfo(curl.get(), CURLINFO_ACTIVESOCKET, &fd);
  // The handle outlives this frame: unhook what lives here.
  curl_easy_setopt(curl.get(), CURLOPT_ERRORBUFFER, nullptr);
  curl_easy_setopt(curl.get(), CURLOPT_OPENSOCKETFUNCTION, nullptr);
  curl_easy_setopt(curl.get(), CURLOPT_CURLU, nullptr);
  if (fd == CURL_SOCKET_BAD) return {nullptr, -1, "dial tcp " + net::JoinHostPort(host, "443") + ": no connection"};
  return {std::move(curl), fd, ""};
}

// Runs the client handshake on the non-blocking socket fd; the failure in Go's words, or
// nothing once it is done.
std::string Handshake(SSL* ssl, int fd, const net::TlsObservation* observation, std::chrono::milliseconds timeout) {
  net::Endpoints endpoints = net::SocketEndpoints(fd);
  auto deadline = Clock::now() + timeout;
  for (;;) {
    // SSL_get_error also looks at this thread's error queue, so an entry left by earlier work
    // would make a plain WANT_READ look like a failure.
    ERR_clear_error();
    int rc = SSL_do_handshake(ssl);
    if (rc == 1) return "";
    int savedErrno = errno;
    int error = SSL_get_error(ssl, rc);
    if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      pollfd pfd{fd, static_cast<short>(error == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT), 0};
      // An expired deadline counts as ready == 0 without polling. The deadline is fixed before the
      // loop, so neither retries nor EINTR extend the limit; the cap of 1 << 30 keeps the wait
      // within int.
      int ready = left > 0 ? poll(&pfd, 1, static_cast<int>(std::min<long long>(left, 1 << 30))) : 0;
      if (ready == 0) return "read tcp " + endpoints.local + "->" + endpoints.remote + ": i/o timeout";
      if (ready < 0 && errno != EINTR) return net::ReadFailureText(endpoints, errno);
      continue;
    }
    // OpenSSL's own queue gives only a general verification error; the observation carries the
    // specific reason, so it goes first. It is null for insecure dials.
    if (observation && observation->verifyError)
      return "tls: failed to verify certificate: " + *observation->verifyError;
    unsigned long opensslError = ERR_get_error();
    // SSL_ERROR_SYSCALL with an empty queue means the socket I/O failed, so errno has the cause.
    if (error == SSL_ERROR_SYSCALL && opensslError == 0) return net::ReadFailureText(endpoints, savedErrno);
    return net::HandshakeFailureText(opensslError, false);
  }
}

}  // namespace

TlsConnection::~TlsConnection() {
  // ssl_ is null after a move or an early failure in DialTls, and SSL_shutdown must not run before
  // the handshake is done. This body runs before the members are destroyed, so tcp_ still holds
  // the socket open for the close_notify.
  if (!ssl_ || !SSL_is_init_finished(ssl_.get())) return;
  SSL_shutdown(ssl_.get());  // one close_notify, not waiting for the peer's
  ERR_clear_error();
}

std::optional<std::string> TlsConnection::VerifyHostname(const std::string& host) const {
  if (!verified_) return "tls: handshake did not verify certificate chain";
  return net::HostnameMismatch(SSL_get0_peer_certificate(ssl_.get()), host);
}

LeafCertificate TlsConnection::Leaf() const {
  X509* leaf = SSL_get0_peer_certificate(ssl_.get());
  // The date is dereferenced unchecked because DialTls has already rejected a missing leaf and a
  // date that does not convert.
  return {*Asn1TimeToTimestamp(X509_get0_notAfter(leaf)), DistinguishedNameRfc2253(X509_get_issuer_name(leaf))};
}

TlsDialResult DialTls(const std::string& host, const TlsDialOptions& options) {
  TcpDialResult tcp = DialTcp(host, options.connectTimeout);
  if (!tcp.curl) return {std::nullopt, tcp.error};

  TlsConnection connection;
  connection.tcp_ = std::move(tcp.curl);
  std::shared_ptr<net::TlsObservation> observation;  // chain, dates and name, checked in the handshake
  connection.ctx_.reset(SSL_CTX_new(TLS_client_method()));
  if (!connection.ctx_) return {std::nullopt, "tls: cannot create a TLS context"};
  if (options.insecure) {
    SSL_CTX_set_verify(connection.ctx_.get(), SSL_VERIFY_NONE, nullptr);
  } else {
    if (host.empty())
      return {std::nullopt, "tls: either ServerName or InsecureSkipVerify must be specified in the tls.Config"};
    SSL_CTX_set_default_verify_paths(connection.ctx_.get());
    SSL_CTX_set_verify(connection.ctx_.get(), SSL_VERIFY_PEER, nullptr);
    observation = std::make_shared<net::TlsObservation>();
    observation->verifyName = host;
    net::ObserveTls(nullptr, connection.ctx_.get(), &observation);
  }
  connection.ssl_.reset(SSL_new(connection.ctx_.get()));
  if (!connection.ssl_ || SSL_set_fd(connection.ssl_.get(), tcp.fd) != 1)
    return {std::nullopt, "tls: cannot create a TLS connection"};
  SSL* ssl = connection.ssl_.get();
  // Server name indication carries names only, never addresses.
  if (!host.empty() && !net::IsIpAddress(host)) SSL_set_tlsext_host_name(ssl, host.c_str());
  SSL_set_connect_state(ssl);

  if (std::string error = Handshake(ssl, tcp.fd, observation.get(), options.handshakeTimeout); !error.empty())
    return {std::nullopt, error};

  X509* leaf = SSL_get0_peer_certificate(ssl);
  if (leaf == nullptr) return {std::nullopt, "tls: server presented no certificate"};
  if (!Asn1TimeToTimestamp(X509_get0_notAfter(leaf)))
    return {std::nullopt, "tls: failed to parse certificate from server: x509: malformed validity"};
  // With SSL_VERIFY_PEER a bad chain has already failed the handshake, so getting here without
  // insecure means it was verified.
  connection.verified_ = !options.insecure;
  return {std::move(connection), ""};
}

}  // namespace probe
