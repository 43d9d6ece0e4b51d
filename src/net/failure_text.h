#pragma once
// Connection failures worded as Go's net and crypto/tls packages word them, so messages
// read the same whatever library made the connection.
#include <optional>
#include <string>
#include <string_view>

#include "net/address.h"

namespace net {

// A failed read or write on a TCP connection: "read tcp 127.0.0.1:50000->127.0.0.1:443: read:
// connection reset by peer"; the remote address alone when the local one is unknown.
std::string SocketFailureText(std::string_view op, const Endpoints& endpoints, int error);
// SocketFailureText of a read; "EOF" for a clean close.
std::string ReadFailureText(const Endpoints& endpoints, int error);

// A name that does not resolve: "dial tcp: lookup <host>: no such host".
std::string NoSuchHostText(std::string_view host);

// The OpenSSL error code libcurl quotes in its messages ("...error:0A000412:SSL routines::..."),
// 0 when there is none.
unsigned long OpenSslErrorIn(std::string_view message);

// Go's text for a handshake that failed with opensslError, where Go has one of its own: an
// alert from the peer ("remote error: tls: handshake failure"), a peer that does not speak TLS
// (worded as Go's HTTP client words it when httpClient), an early close ("EOF").
std::optional<std::string> KnownHandshakeFailure(unsigned long opensslError, bool httpClient);
// KnownHandshakeFailure, else "tls: " and OpenSSL's reason; "EOF" when there is no error.
std::string HandshakeFailureText(unsigned long opensslError, bool httpClient);

}  // namespace net
