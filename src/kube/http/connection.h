#pragma once
// One configuration's way to the API server: its URL, credentials and shared transport, the
// client library's retries and error texts, and answers sent for ahead of their use.
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "kube/config/config.h"
#include "kube/http/api_request.h"
#include "kube/http/proxy.h"
#include "kube/http/server_url.h"
#include "kube/http/transport.h"
#include "support/disk_file_system.h"

namespace kube {

class Connection {
 public:
  // At most this many requests of a prefetch are on their way at once.
  static constexpr size_t kPrefetchWindow = 16;

  // The connection for config, made once per configuration object: every client made from
  // it shares it. Making it runs the client-creation checks; throws support::Error.
  static std::shared_ptr<Connection> For(const std::shared_ptr<const Config>& config);

  explicit Connection(std::shared_ptr<const Config> config);

  // The body of a successful answer to request, ready for decoding: a prefetched answer when
  // one is on its way, else a new request. Throws support::Error with the library's text.
  std::string Get(const ApiRequest& request);
  // As Get, for a request with a sink: the sink of the attempt that succeeded, which has taken
  // the body (none when the answer was empty, which throws).
  std::shared_ptr<BodySink> Stream(const ApiRequest& request);

  // Sends requests ahead of their Get, in order, keeping kPrefetchWindow on their way;
  // replaces an earlier prefetch. Returns the prefetch's number for DropPrefetch.
  uint64_t Prefetch(std::vector<ApiRequest> requests);
  // Drops what prefetch number `prefetch` still has on its way or queued.
  void DropPrefetch(uint64_t prefetch);

 private:
  struct Sent {
    ApiRequest request;
    Transport::Id id;
  };

  Transport::Id Send(const ApiRequest& request);
  HttpResponse Answer(const ApiRequest& request);
  HttpResponse Receive(const ApiRequest& request, Transport::Id firstAttempt);
  HttpRequest BuildRequest(const ApiRequest& request);
  std::string BearerToken();
  void TopUp(size_t inFlight);

  std::shared_ptr<const Config> config_;
  ServerUrl server_;
  std::shared_ptr<Transport> transport_;
  ProxyEnvironment proxyEnvironment_;

  support::DiskFileSystem disk_;  // where the token file is read again
  std::string fileToken_;
  std::chrono::steady_clock::time_point fileTokenReadAt_;
  bool fileTokenRead_ = false;

  uint64_t prefetchNumber_ = 0;
  std::deque<Sent> ahead_;
  std::deque<ApiRequest> queued_;
};

}  // namespace kube
