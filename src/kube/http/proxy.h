#pragma once
// Which proxy a request goes through, chosen as the Go client chooses it; libcurl's own
// environment handling differs (it proxies loopback and ignores upper-case HTTP_PROXY).
#include <string>
#include <string_view>

namespace kube {

struct ProxyEnvironment {
  std::string httpsProxy;  // HTTPS_PROXY, else https_proxy
  std::string httpProxy;   // HTTP_PROXY, else http_proxy
  std::string noProxy;     // NO_PROXY, else no_proxy

  static ProxyEnvironment FromProcess();
};

// The proxy URL for a request to scheme://host:port, empty for a direct connection: the
// kubeconfig's proxy-url for every request, else HTTPS_PROXY (HTTP_PROXY for http) unless
// the host is localhost, a loopback address or matched by NO_PROXY (names, .suffixes,
// *.suffixes, IP addresses, CIDR ranges, each optionally with :port; "*" matches all).
// A value without a scheme means http://.
std::string ChooseProxy(const std::string& proxyUrl, const ProxyEnvironment& env, std::string_view scheme,
                        std::string_view host, std::string_view port);

// The same proxy in libcurl's terms: socks5 resolves names at the proxy, as Go's does.
std::string CurlProxyUrl(const std::string& proxy);

}  // namespace kube
