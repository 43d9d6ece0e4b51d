/*
 * Turns the facts of a failed libcurl transfer into error text in Go's wording and a retry flag.
 * DescribeTransferFailure gets the cause from Describe, which chooses by CURLcode and passes TLS,
 * reset and HTTP/2 cases to helpers that largely search libcurl's message for known phrases.
 * Describe and TlsFailure write the flag through a reference and only ever set it to true, so it
 * must start out false. DescribeTransferFailure then words the final message by whether the answer
 * had begun.
 */
#include "kube/transport_error.h"

#include <cerrno>
#include <cstring>

#include "support/go_quote.h"
#include "support/printf.h"

namespace kube {
namespace {

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// Go's http.StatusText, for a proxy that refused CONNECT.
std::string HttpStatusText(long code) {
  switch (code) {
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 407:
      return "Proxy Authentication Required";
    case 500:
      return "Internal Server Error";
    case 502:
      return "Bad Gateway";
    case 503:
      return "Service Unavailable";
    case 504:
      return "Gateway Timeout";
    default:
      // A status without a name here is given as its number: 418 becomes "418".
      return support::Sprintf("%ld", code);
  }
}

std::string ConnectErrno(long error) {
  switch (error) {
    case ECONNREFUSED:
      return "connect: connection refused";
    case ENETUNREACH:
      return "connect: network is unreachable";
    case EHOSTUNREACH:
      return "connect: no route to host";
    case ETIMEDOUT:
      // No "connect: " in front, so the text matches the one Describe builds for
      // CURLE_OPERATION_TIMEDOUT.
      return "i/o timeout";
    default:
      return std::string("connect: ") + std::strerror(static_cast<int>(error));
  }
}

std::string ResetCause(const TransferFacts& facts) {
  // Without a known local address the remote one stands alone, with no arrow.
  std::string addresses =
      facts.localAddress.empty() ? facts.remoteAddress : facts.localAddress + "->" + facts.remoteAddress;
  return "read tcp " + addresses + ": read: connection reset by peer";
}

// Either the errno or the wording is enough, since the errno may be unset while the message tells
// of the reset. The search is case-sensitive.
bool IsReset(const TransferFacts& facts) {
  return facts.osErrno == ECONNRESET || Contains(facts.curlMessage, "reset by peer") ||
         Contains(facts.curlMessage, "Connection reset");
}

// Go's words for an alert the server sent during the handshake.
std::string RemoteAlert(const std::string& message) {
  // Searched in order as case-sensitive substrings, first match wins. "alert unknown ca" becomes
  // "remote error: tls: unknown certificate authority".
  static const struct {
    const char* openssl;
    const char* go;
  } alerts[] = {
      {"alert certificate required", "certificate required"},
      {"alert bad certificate", "bad certificate"},
      {"alert unknown ca", "unknown certificate authority"},
      {"alert certificate expired", "expired certificate"},
      {"alert certificate revoked", "revoked certificate"},
      {"alert certificate unknown", "unknown certificate"},
      {"alert handshake failure", "handshake failure"},
      {"alert protocol version", "protocol version not supported"},
      {"alert access denied", "access denied"},
      {"alert internal error", "internal error"},
      {"alert decrypt error", "error decrypting message"},
      {"alert unrecognized name", "unrecognized name"},
      {"alert no application protocol", "no application protocol"},
      {"alert illegal parameter", "illegal parameter"},
  };
  for (const auto& alert : alerts)
    if (Contains(message, alert.openssl)) return std::string("remote error: tls: ") + alert.go;
  // Empty means no known alert, and TlsFailure goes on to its other checks.
  return "";
}

// Goes from the most specific evidence to the least: the verification text, a reset, then phrases
// in libcurl's message. Only a reset or an early end sets retryable; a bad certificate would fail
// again.
std::string TlsFailure(const TransferFacts& facts, bool& retryable) {
  if (facts.verifyError) return "tls: failed to verify certificate: " + *facts.verifyError;
  if (IsReset(facts)) {
    retryable = true;
    return ResetCause(facts);
  }
  const std::string& m = facts.curlMessage;
  // A server speaking plain HTTP sends bytes that OpenSSL tries to read as a TLS record, which
  // gives these odd complaints.
  if (Contains(m, "wrong version number") || Contains(m, "packet length too long") || Contains(m, "http request"))
    return "http: server gave HTTP response to HTTPS client";
  if (auto alert = RemoteAlert(m); !alert.empty()) return alert;
  if (Contains(m, "unexpected eof") || Contains(m, "SSL_ERROR_SYSCALL")) {
    retryable = true;
    return "EOF";
  }
  return "tls: " + m;
}

// The Go name of an HTTP/2 error code in libcurl's message ("...: INTERNAL_ERROR (err 2)").
std::string StreamErrorCause(const std::string& message) {
  static const char* codes[] = {"NO_ERROR",
                                "PROTOCOL_ERROR",
                                "INTERNAL_ERROR",
                                "FLOW_CONTROL_ERROR",
                                "SETTINGS_TIMEOUT",
                                "STREAM_CLOSED",
                                "FRAME_SIZE_ERROR",
                                "REFUSED_STREAM",
                                "CANCEL",
                                "COMPRESSION_ERROR",
                                "CONNECT_ERROR",
                                "ENHANCE_YOUR_CALM",
                                "INADEQUATE_SECURITY",
                                "HTTP_1_1_REQUIRED"};
  // Stays 0 when the message names no stream. 7 is the length of "stream ", and strtoul stops at
  // the first non-digit: "stream 5 was not closed cleanly: INTERNAL_ERROR (err 2)" gives "stream
  // error: stream ID 5; INTERNAL_ERROR; received from peer".
  unsigned stream = 0;
  if (size_t at = message.find("stream "); at != std::string::npos)
    stream = std::strtoul(message.c_str() + at + 7, nullptr, 10);
  for (const char* code : codes)
    if (Contains(message, code))
      return support::Sprintf("stream error: stream ID %u; %s; received from peer", stream, code);
  // No code name found: Describe takes the empty text as a lost connection and allows a retry.
  return "";
}

std::string Describe(const TransferFacts& facts, bool& retryable) {
  const std::string proxyPrefix = facts.proxyAddress.empty() ? "" : "proxyconnect tcp: ";
  switch (facts.code) {
    case CURLE_COULDNT_RESOLVE_HOST:
      return "dial tcp: lookup " + facts.host + ": no such host";
    case CURLE_COULDNT_RESOLVE_PROXY: {
      // Cuts at the last colon, so a bracketed IPv6 host stays whole: "[::1]:3128" gives "[::1]".
      // Without a colon rfind yields npos and the full text is kept.
      std::string proxyHost = facts.proxyAddress.substr(0, facts.proxyAddress.rfind(':'));
      return "proxyconnect tcp: dial tcp: lookup " + proxyHost + ": no such host";
    }
    case CURLE_COULDNT_CONNECT: {
      // With a proxy the connection that failed is the one to the proxy, so its address is named
      // and not the server's.
      const std::string& address = facts.proxyAddress.empty() ? facts.remoteAddress : facts.proxyAddress;
      // An errno of 0 means the reason is unknown; it is reported as a refused connection.
      return proxyPrefix + "dial tcp " + address + ": " + ConnectErrno(facts.osErrno ? facts.osErrno : ECONNREFUSED);
    }
    case CURLE_OPERATION_TIMEDOUT:
      // One curl code covers three timeouts. The handshake flag and the "too slow" wording of
      // libcurl's low-speed limit are tested first; what is left counts as a timed-out connect.
      if (facts.tlsHandshakeTimedOut) return "net/http: TLS handshake timeout";
      if (Contains(facts.curlMessage, "too slow"))
        return support::Sprintf("no data received for %ld seconds", kStallSeconds);
      return proxyPrefix + "dial tcp " + (facts.proxyAddress.empty() ? facts.remoteAddress : facts.proxyAddress) +
             ": i/o timeout";
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
      return TlsFailure(facts, retryable);
    case CURLE_GOT_NOTHING:
      retryable = true;
      return "EOF";
    case CURLE_PARTIAL_FILE:
      return "unexpected EOF";
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
      // A proxy's refusal comes before the reset check, so that a 407 reads "Proxy Authentication
      // Required" even if the connection was then reset. 0 means no CONNECT answer and 200 an open
      // tunnel.
      if (facts.proxyConnectCode != 0 && facts.proxyConnectCode != 200) return HttpStatusText(facts.proxyConnectCode);
      if (IsReset(facts)) {
        retryable = true;
        return ResetCause(facts);
      }
      if (facts.osErrno == EPIPE)
        return "write tcp " + facts.localAddress + "->" + facts.remoteAddress + ": write: broken pipe";
      return facts.curlMessage;
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM: {
      // A named stream error is not retried; only the lost connection below is.
      if (auto stream = StreamErrorCause(facts.curlMessage); !stream.empty()) return stream;
      retryable = true;
      return "http2: client connection lost";
    }
    case CURLE_TOO_MANY_REDIRECTS:
      return "stopped after 10 redirects";
    case CURLE_UNSUPPORTED_PROTOCOL:
      return "unsupported protocol scheme " + support::GoQuote(facts.scheme);
    case CURLE_BAD_CONTENT_ENCODING:
      return Contains(facts.curlMessage, "header") ? "gzip: invalid header" : "flate: corrupt input";
    case CURLE_WRITE_ERROR:
      // Shifting by 20 turns bytes into MiB: 2^30 becomes 1024. Other write errors keep libcurl's
      // own text.
      if (facts.bodyTooLarge) return support::Sprintf("the answer is larger than %zu MiB", kMaxBodyBytes >> 20);
      return facts.curlMessage;
    default:
      // libcurl may leave its error buffer empty, so the generic text for the code stands in.
      return facts.curlMessage.empty() ? curl_easy_strerror(facts.code) : facts.curlMessage;
  }
}

}  // namespace

TransferError DescribeTransferFailure(const TransferFacts& facts, const std::string& url) {
  TransferError error;
  error.cause = Describe(facts, error.retryable);
  // An oversized body keeps the "Get" form although the answer had begun: it is a limit set here,
  // not a failure while reading.
  if (!facts.responseStarted || facts.bodyTooLarge) {
    error.message = "Get " + support::GoQuote(url) + ": " + error.cause;
    return error;
  }
  // Once the answer has begun, Go reads the rest as the body and does not try again.
  error.retryable = false;
  // rfind with position 0 tests only the start of the text. The prefix relies on StreamErrorCause
  // beginning its result with "stream error:", so the two must change together.
  const char* prefix = error.cause.rfind("stream error:", 0) == 0
                           ? "stream error when reading response body, may be caused by closed connection. Please "
                             "retry. Original error: "
                           : "unexpected error when reading response body. Please retry. Original error: ";
  error.message = prefix + error.cause;
  return error;
}

}  // namespace kube
