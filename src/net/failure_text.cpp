/*
 * Builds error texts from socket errors and from packed OpenSSL error codes. For TLS, a code is
 * taken from a message with OpenSslErrorIn or supplied directly, then split into library and
 * reason. Reasons above a fixed offset are alerts from the peer, a few others have fixed wordings,
 * and HandshakeFailureText falls back to OpenSSL's reason string for the remainder. An error value
 * of zero stands for a connection that ended without an error, and reads as "EOF".
 */
#include "net/failure_text.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <charconv>

#include "support/os_error.h"

namespace net {
namespace {

// Names the alert descriptions of the TLS protocol. A null result tells the caller to print the
// number instead, as in "alert(99)".
const char* AlertText(int alert) {
  switch (alert) {
    case 0:
      return "close notify";
    case 10:
      return "unexpected message";
    case 20:
      return "bad record MAC";
    case 21:
      return "decryption failed";
    case 22:
      return "record overflow";
    case 30:
      return "decompression failure";
    case 40:
      return "handshake failure";
    case 42:
      return "bad certificate";
    case 43:
      return "unsupported certificate";
    case 44:
      return "revoked certificate";
    case 45:
      return "expired certificate";
    case 46:
      return "unknown certificate";
    case 47:
      return "illegal parameter";
    case 48:
      return "unknown certificate authority";
    case 49:
      return "access denied";
    case 50:
      return "error decoding message";
    case 51:
      return "error decrypting message";
    case 60:
      return "export restriction";
    case 70:
      return "protocol version not supported";
    case 71:
      return "insufficient security level";
    case 80:
      return "internal error";
    case 86:
      return "inappropriate fallback";
    case 90:
      return "user canceled";
    case 100:
      return "no renegotiation";
    case 109:
      return "missing extension";
    case 110:
      return "unsupported extension";
    case 111:
      return "certificate unobtainable";
    case 112:
      return "unrecognized name";
    case 113:
      return "bad certificate status response";
    case 114:
      return "bad certificate hash value";
    case 115:
      return "unknown PSK identity";
    case 116:
      return "certificate required";
    case 120:
      return "no application protocol";
    default:
      return nullptr;
  }
}

}  // namespace

std::string SocketFailureText(std::string_view op, const Endpoints& endpoints, int error) {
  std::string text(op);
  text += " tcp ";
  if (!endpoints.local.empty()) text += endpoints.local + "->";
  text += endpoints.remote;
  text += ": ";
  text += op;
  text += ": ";
  return text + support::ErrnoText(error);
}

std::string ReadFailureText(const Endpoints& endpoints, int error) {
  // Tested first because a clean close has no errno text to show.
  if (error == 0) return "EOF";
  return SocketFailureText("read", endpoints, error);
}

std::string NoSuchHostText(std::string_view host) { return "dial tcp: lookup " + std::string(host) + ": no such host"; }

unsigned long OpenSslErrorIn(std::string_view message) {
  // ERR_error_string's form: "error:" and eight hex digits.
  size_t at = message.find("error:");
  // "error:" takes 6 characters and the digits 8, so the closing colon must be at offset 14. The
  // size test comes first to keep that access and the substr within the message.
  if (at == std::string_view::npos || message.size() <= at + 14 || message[at + 14] != ':') return 0;
  std::string_view digits = message.substr(at + 6, 8);
  unsigned long code = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), code, 16);
  // from_chars stops quietly at the first character that is not a hex digit, so the end is
  // compared as well: "0A00041G" gives 0, not a shortened code.
  return error == std::errc() && end == digits.data() + digits.size() ? code : 0;
}

std::optional<std::string> KnownHandshakeFailure(unsigned long opensslError, bool httpClient) {
  // Reason numbers are only unique within a library, so codes from other libraries must not reach
  // the tests below.
  if (opensslError == 0 || ERR_GET_LIB(opensslError) != ERR_LIB_SSL) return std::nullopt;
  int reason = ERR_GET_REASON(opensslError);
  // OpenSSL reports a received alert as the offset 1000 plus its number. The code 0A000412 has
  // reason 0x412, which is 1042, so the alert is 42, "bad certificate".
  if (reason >= SSL_AD_REASON_OFFSET) {
    int alert = reason - SSL_AD_REASON_OFFSET;
    const char* text = AlertText(alert);
    return std::string("remote error: tls: ") + (text ? text : "alert(" + std::to_string(alert) + ")");
  }
  switch (reason) {
    // These reasons arise when the bytes received do not form a valid TLS record, as with a plain
    // HTTP reply.
    case SSL_R_WRONG_VERSION_NUMBER:
    case SSL_R_UNKNOWN_PROTOCOL:
    case SSL_R_PACKET_LENGTH_TOO_LONG:
    case SSL_R_RECORD_LENGTH_MISMATCH:
    case SSL_R_HTTP_REQUEST:
      return httpClient ? "http: server gave HTTP response to HTTPS client"
                        : "tls: first record does not look like a TLS handshake";
    case SSL_R_UNEXPECTED_EOF_WHILE_READING:
      return "EOF";
    default:
      return std::nullopt;
  }
}

std::string HandshakeFailureText(unsigned long opensslError, bool httpClient) {
  // KnownHandshakeFailure returns nothing for zero, so without this line a missing error would get
  // the "tls: " fallback.
  if (opensslError == 0) return "EOF";
  if (auto known = KnownHandshakeFailure(opensslError, httpClient)) return *known;
  // Null when OpenSSL has no text for the reason.
  const char* text = ERR_reason_error_string(opensslError);
  return std::string("tls: ") + (text ? text : "handshake failed");
}

}  // namespace net
