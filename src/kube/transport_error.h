#pragma once
// A failed transfer described as Go's net/http describes it, and whether the client library
// would try again.
#include <curl/curl.h>

#include <cstddef>
#include <optional>
#include <string>

namespace kube {

// A transfer that receives nothing for this long is given up: the API server ends a request
// itself after 60 s, so two minutes of silence means the answer will not come.
inline constexpr long kStallSeconds = 120;
// A body past this size ends the transfer with an error rather than exhausting memory.
inline constexpr size_t kMaxBodyBytes = size_t{1} << 30;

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
  bool responseStarted = false;  // the final answer's headers had arrived
  bool bodyTooLarge = false;
  std::string scheme;  // of the request URL
};

struct TransferError {
  std::string message;     // `Get "<url>": dial tcp 127.0.0.1:6443: connect: connection refused`
  std::string cause;       // the same without `Get "<url>": `, as a later attempt's message quotes it
  bool retryable = false;  // a reset or early end before the answer: tried again after 1 s
};

// url is the request URL as messages show it.
TransferError DescribeTransferFailure(const TransferFacts& facts, const std::string& url);

}  // namespace kube
