#pragma once
// The API server address of a configuration, read as the Go client reads it.
#include <string>

namespace kube {

struct ServerUrl {
  std::string scheme;      // "https" or "http" (anything else fails at the first request)
  std::string userinfo;    // "user:password" before the host, rarely given
  std::string host;        // host name or address, without IPv6 brackets
  std::string port;        // empty when the URL names none
  std::string pathPrefix;  // kept in front of every request path ("/k8s/clusters/c-1"), may be empty

  // "host:port" (brackets around IPv6) as the URL carries it.
  std::string Authority() const;
  // scheme://[user:***@]authority: the server as messages show it, password hidden.
  std::string Origin(bool hidePassword) const;
};

// A URL, or "host[:port]" that takes https when TLS material is configured (tlsDefault) and
// http otherwise; an empty host means localhost. Throws support::Error with Go's texts
// (`host must be a URL or a host:port pair: "..."`, `parse "...": invalid port ":x" after host`).
ServerUrl ParseServerUrl(const std::string& host, bool tlsDefault);

}  // namespace kube
