#pragma once
// Connection failures worded as Go's net and crypto/tls packages word them, so probe results
// read the same whatever library made the connection.
#include <string>

#include "net/address.h"

namespace net {

// "read tcp 127.0.0.1:50000->127.0.0.1:443: read: connection reset by peer"; "EOF" for a clean close.
std::string ReadFailureText(const Endpoints& endpoints, int error);

// The cause of a failed handshake from OpenSSL's first error code: an alert from the peer
// ("remote error: tls: handshake failure"), a peer that does not speak TLS, an early close.
// httpClient words a plain-HTTP answer as Go's HTTP client does.
std::string HandshakeFailureText(unsigned long opensslError, bool httpClient);

}  // namespace net
