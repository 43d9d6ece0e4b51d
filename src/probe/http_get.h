#pragma once
// The HTTP side of a host probe: one GET over HTTP/1.1 with a fresh client, redirects
// followed, the final status line read and the body never read.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace probe {

inline constexpr int kMaxRedirects = 10;

struct HttpGetOptions {
  bool insecure = false;  // verify neither the chain nor the host name of HTTPS servers
  std::chrono::milliseconds connectTimeout{10000};
  std::chrono::milliseconds timeout{10000};  // the whole exchange, redirects included
};

struct HttpResponse {
  int64_t statusCode = 0;
  std::string status;  // the status line's code and reason phrase, "404 Not Found"
};

struct HttpGetResult {
  std::optional<HttpResponse> response;
  std::string error;  // `Get "<url>": <cause>` as Go's HTTP client words it
};

// Never uses a proxy, whatever the environment says, and adds no request headers.
HttpGetResult HttpGet(const std::string& url, const HttpGetOptions& options);

}  // namespace probe
