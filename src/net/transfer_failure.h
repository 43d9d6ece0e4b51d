#pragma once
// A failed libcurl transfer described as Go's net/http describes it.
#include <curl/curl.h>

#include <optional>
#include <string>

namespace net {

// What libcurl and the TLS observation tell about a transfer that failed.
struct TransferFacts {
  CURLcode code = CURLE_OK;
  long osErrno = 0;
  std::string curlMessage;                 // libcurl's error buffer
  std::string host;                        // the host of the request URL, for name lookups
  std::string remoteAddress;               // "127.0.0.1:6443", "[::1]:6443"; the URL's host:port when unknown
  std::string localAddress;                // empty when unknown
  std::string proxyAddress;                // host:port of the proxy, empty without one
  long proxyConnectCode = 0;               // the proxy's answer to CONNECT, 0 when none
  std::optional<std::string> verifyError;  // Go's x509 text from the handshake
  bool tlsHandshakeTimedOut = false;
  std::string scheme;  // of the request URL
};

struct TransferCause {
  std::string text;             // "dial tcp 127.0.0.1:6443: connect: connection refused"
  bool connectionLost = false;  // reset or ended before an answer: another attempt may get through
};

TransferCause DescribeTransferCause(const TransferFacts& facts);

}  // namespace net
