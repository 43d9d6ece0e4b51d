/*
 * Turns the facts of a failed libcurl transfer into the error text Go's HTTP client would give,
 * and decides whether the connection counts as lost. DescribeTransferCause hands Describe the
 * result's connectionLost flag, Describe picks the wording by CURLcode, and TlsFailure words the
 * handshake codes. The flag starts out false and is set only for a reset, an early end, or an
 * HTTP/2 failure that names no stream error. Nothing is kept between calls.
 */
#include "net/transfer_failure.h"

#include <cerrno>
#include <cstdlib>

#include "net/failure_text.h"
#include "support/go_quote.h"
#include "support/os_error.h"
#include "support/printf.h"

namespace net {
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
      // A status without a name here shows as its bare number, so the text is not empty.
      return support::Sprintf("%ld", code);
  }
}

// A timeout gets no "connect: " in front, unlike the other errors.
std::string ConnectErrno(long error) {
  if (error == ETIMEDOUT) return "i/o timeout";
  return "connect: " + support::ErrnoText(static_cast<int>(error));
}

Endpoints EndpointsOf(const TransferFacts& facts) { return {facts.localAddress, facts.remoteAddress}; }

// Either sign is enough: the errno, or one of two spellings in libcurl's message, matched with
// their exact case.
bool IsReset(const TransferFacts& facts) {
  return facts.osErrno == ECONNRESET || Contains(facts.curlMessage, "reset by peer") ||
         Contains(facts.curlMessage, "Connection reset");
}

// The order of the tests matters: a certificate refusal also ends the handshake, so its text must
// win over whatever libcurl says about the ending.
std::string TlsFailure(const TransferFacts& facts, bool& connectionLost) {
  if (facts.verifyError) return "tls: failed to verify certificate: " + *facts.verifyError;
  if (IsReset(facts)) {
    connectionLost = true;
    // ECONNRESET is passed outright, because IsReset may have matched on the message while osErrno
    // holds something else.
    return SocketFailureText("read", EndpointsOf(facts), ECONNRESET);
  }
  const std::string& m = facts.curlMessage;
  // libcurl's own words for a connection that ended without an OpenSSL error.
  if (Contains(m, "SSL_ERROR_SYSCALL")) {
    connectionLost = true;
    return "EOF";
  }
  if (auto known = KnownHandshakeFailure(OpenSslErrorIn(m), true)) {
    connectionLost = *known == "EOF";  // an early close
    return *known;
  }
  return "tls: " + m;
}

// The Go name of an HTTP/2 error code in libcurl's message ("...: INTERNAL_ERROR (err 2)").
std::string StreamErrorCause(const std::string& message) {
  // The order follows the HTTP/2 error numbers, but the search below goes by name only, and no
  // name contains another.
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
  unsigned stream = 0;
  // The 7 skips "stream " itself; strtoul then stops at the first non-digit, so "stream 5 was not
  // closed" gives 5. Without the word the ID stays 0.
  if (size_t at = message.find("stream "); at != std::string::npos)
    stream = std::strtoul(message.c_str() + at + 7, nullptr, 10);
  for (const char* code : codes)
    if (Contains(message, code))
      return support::Sprintf("stream error: stream ID %u; %s; received from peer", stream, code);
  // Empty tells Describe that no stream error was named, and it then reports a lost connection.
  return "";
}

std::string Describe(const TransferFacts& facts, bool& connectionLost) {
  const std::string proxyPrefix = facts.proxyAddress.empty() ? "" : "proxyconnect tcp: ";
  switch (facts.code) {
    case CURLE_COULDNT_RESOLVE_HOST:
      return NoSuchHostText(facts.host);
    case CURLE_COULDNT_RESOLVE_PROXY: {
      // Cuts the port: "proxy.local:3128" becomes "proxy.local". Without a colon, rfind gives npos
      // and the whole text stays.
      std::string proxyHost = facts.proxyAddress.substr(0, facts.proxyAddress.rfind(':'));
      return "proxyconnect tcp: " + NoSuchHostText(proxyHost);
    }
    case CURLE_COULDNT_CONNECT: {
      const std::string& address = facts.proxyAddress.empty() ? facts.remoteAddress : facts.proxyAddress;
      // With a proxy the address dialled is the proxy's, so that one is named. An errno of 0 is
      // reported as a refused connection.
      return proxyPrefix + "dial tcp " + address + ": " + ConnectErrno(facts.osErrno ? facts.osErrno : ECONNREFUSED);
    }
    case CURLE_OPERATION_TIMEDOUT:
      if (facts.tlsHandshakeTimedOut) return "net/http: TLS handshake timeout";
      return proxyPrefix + "dial tcp " + (facts.proxyAddress.empty() ? facts.remoteAddress : facts.proxyAddress) +
             ": i/o timeout";
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
      return TlsFailure(facts, connectionLost);
    case CURLE_GOT_NOTHING:
      connectionLost = true;
      return "EOF";
    // Part of the answer had already arrived, so connectionLost stays false.
    case CURLE_PARTIAL_FILE:
      return "unexpected EOF";
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
      // Must come before the socket checks: a proxy's refusal is the real cause here. 0 means no
      // answer to CONNECT and 200 an open tunnel; 407 gives "Proxy Authentication Required".
      if (facts.proxyConnectCode != 0 && facts.proxyConnectCode != 200) return HttpStatusText(facts.proxyConnectCode);
      if (IsReset(facts)) {
        connectionLost = true;
        return SocketFailureText("read", EndpointsOf(facts), ECONNRESET);
      }
      if (facts.osErrno == EPIPE) return SocketFailureText("write", EndpointsOf(facts), EPIPE);
      return facts.curlMessage;
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM: {
      // An error confined to one stream leaves connectionLost false.
      if (auto stream = StreamErrorCause(facts.curlMessage); !stream.empty()) return stream;
      connectionLost = true;
      return "http2: client connection lost";
    }
    case CURLE_TOO_MANY_REDIRECTS:
      // The 10 is fixed text and has to agree with the redirect limit set on the handle.
      return "stopped after 10 redirects";
    case CURLE_UNSUPPORTED_PROTOCOL:
      return "unsupported protocol scheme " + support::GoQuote(facts.scheme);
    case CURLE_WRITE_ERROR:
      return facts.curlMessage;
    default:
      // The error buffer can be empty; libcurl's general text for the code then fills in.
      return facts.curlMessage.empty() ? curl_easy_strerror(facts.code) : facts.curlMessage;
  }
}

}  // namespace

TransferCause DescribeTransferCause(const TransferFacts& facts) {
  TransferCause cause;
  cause.text = Describe(facts, cause.connectionLost);
  return cause;
}

}  // namespace net
