#pragma once
// HTTP GETs over libcurl's multi interface, driven on the calling thread. Connections
// (HTTP/2 where the server offers it, HTTP/1.1 otherwise) are kept and shared by every
// request of the process made with the same TLS setup.
#include <chrono>
#include <compare>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kube/http/api_response.h"
#include "kube/http/body_sink.h"
#include "kube/http/transport_error.h"
#include "net/handles.h"

namespace kube {

// What makes connections differ; the process keeps one transport per setup.
struct TlsSetup {
  std::string caPem;    // empty: the system's trusted roots; else only these
  std::string certPem;  // client certificate, may be empty
  std::string keyPem;
  bool insecure = false;
  bool disableCompression = false;
  bool http1Only = false;
  auto operator<=>(const TlsSetup&) const = default;
};

struct HttpRequest {
  std::string url;         // as sent; its host is the TLS server name when one is configured
  std::string displayUrl;  // as messages show it
  std::vector<std::string> headers;
  std::string userAgent;      // none is sent when empty
  std::string connectTo;      // a CURLOPT_CONNECT_TO entry for a TLS server name, else empty
  std::string dialHost;       // the configured server's host, for messages
  std::string dialAddress;    // its host:port, for messages until an address is known
  std::string verifyName;     // the name the server certificate must carry
  std::string proxy;          // empty for a direct connection
  std::string proxyAddress;   // the proxy's host:port, for messages
  std::string clientCertPem;  // from an exec plugin; replaces the setup's pair
  std::string clientKeyPem;
  std::shared_ptr<BodySink> sink;  // takes a successful JSON answer's body as it arrives
};

// The answer, or why there is none.
struct HttpResult {
  std::optional<HttpResponse> response;
  TransferError error;
};

class Transport {
 public:
  using Id = uint64_t;

  // The shared transport for setup, made on first use and kept for the process.
  static std::shared_ptr<Transport> For(const TlsSetup& setup);

  explicit Transport(TlsSetup setup);
  ~Transport();
  Transport(const Transport&) = delete;
  Transport& operator=(const Transport&) = delete;

  // Sends a GET without waiting for anything.
  Id Start(HttpRequest request);
  // Drives every transfer until the one with id has ended, and hands over its result.
  HttpResult Await(Id id);
  // Drops a transfer whose answer is no longer wanted.
  void Cancel(Id id);
  // Waits (for a Retry-After) while the other transfers go on.
  void Wait(std::chrono::steady_clock::duration duration);

 private:
  struct Exchange;

  void Configure(Exchange& exchange);
  // Lets libcurl work, notes finished transfers and enforces the handshake limit.
  void Pump();
  // Sleeps until a transfer has something to do, at most until `until` (and a second).
  void Sleep(std::chrono::steady_clock::time_point until);
  void CollectFinished();
  void EnforceHandshakeLimit();
  HttpResult Finish(Exchange& exchange);

  TlsSetup setup_;
  net::CurlMulti multi_;
  Id nextId_ = 1;
  std::map<Id, std::unique_ptr<Exchange>> exchanges_;
};

}  // namespace kube
