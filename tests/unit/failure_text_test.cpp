/*
 * Pins the wording given to TLS handshake failures and socket errors, and the recovery of an
 * OpenSSL code from a libcurl message. Inputs are packed error codes, errno values or plain text,
 * and results are compared as whole strings or numbers, so no connection is opened.
 */
#include "net/failure_text.h"

#include <gtest/gtest.h>
#include <openssl/err.h>
#include <openssl/ssl.h>

#include <cerrno>

using namespace net;

TEST(HandshakeFailureText, AlertsAndPeersThatDoNotSpeakTls) {
  // Packs a reason into the same integer form that ERR_get_error returns.
  auto ssl = [](int reason) { return ERR_PACK(ERR_LIB_SSL, 0, reason); };
  EXPECT_EQ(HandshakeFailureText(ssl(SSL_AD_REASON_OFFSET + 40), false), "remote error: tls: handshake failure");
  EXPECT_EQ(HandshakeFailureText(ssl(SSL_AD_REASON_OFFSET + 70), false),
            "remote error: tls: protocol version not supported");
  EXPECT_EQ(HandshakeFailureText(ssl(SSL_AD_REASON_OFFSET + 112), false), "remote error: tls: unrecognized name");
  // An alert without a known name must still show its number.
  EXPECT_EQ(HandshakeFailureText(ssl(SSL_AD_REASON_OFFSET + 99), false), "remote error: tls: alert(99)");
  EXPECT_EQ(HandshakeFailureText(ssl(SSL_R_WRONG_VERSION_NUMBER), false),
            "tls: first record does not look like a TLS handshake");
  EXPECT_EQ(HandshakeFailureText(ssl(SSL_R_WRONG_VERSION_NUMBER), true),
            "http: server gave HTTP response to HTTPS client");
  EXPECT_EQ(HandshakeFailureText(ssl(SSL_R_UNEXPECTED_EOF_WHILE_READING), false), "EOF");
  EXPECT_EQ(HandshakeFailureText(0, false), "EOF");
}

TEST(ReadFailureText, GoWordingOfSocketErrors) {
  Endpoints endpoints{"127.0.0.1:50000", "[::1]:443"};
  EXPECT_EQ(ReadFailureText(endpoints, ECONNRESET),
            "read tcp 127.0.0.1:50000->[::1]:443: read: connection reset by peer");
  EXPECT_EQ(ReadFailureText(endpoints, 0), "EOF");
  EXPECT_EQ(JoinHostPort("::1", 443), "[::1]:443");
  EXPECT_EQ(JoinHostPort("10.0.0.1", 80), "10.0.0.1:80");
}

TEST(ReadFailureText, RemoteAddressAloneWhenTheLocalOneIsUnknown) {
  EXPECT_EQ(SocketFailureText("write", {"", "10.0.0.1:6443"}, EPIPE), "write tcp 10.0.0.1:6443: write: broken pipe");
}

TEST(OpenSslErrorIn, ReadsTheCodeLibcurlQuotes) {
  // 0x412 is 1042, that is SSL_AD_REASON_OFFSET (1000) plus alert 42, the bad certificate alert.
  EXPECT_EQ(OpenSslErrorIn("OpenSSL/3.0.11: error:0A000412:SSL routines::sslv3 alert bad certificate"), 0x0A000412ul);
  EXPECT_EQ(OpenSslErrorIn("Recv failure: Connection reset by peer"), 0ul);
  EXPECT_EQ(OpenSslErrorIn("error:0A00041"), 0ul);
  // Eight characters follow the colon, but a sign is no hex digit; strtoul alone would accept it.
  EXPECT_EQ(OpenSslErrorIn("error:-A000412:"), 0ul);
}
