// The proxy choice of the Go client.
#include <gtest/gtest.h>

#include "kube/http/proxy.h"

namespace {

TEST(ProxyChoice, EnvironmentRules) {
  kube::ProxyEnvironment env{
      "proxy.corp:3128", "http://plain-proxy:80",
      " .internal.example, api.example:6443,10.0.0.0/8, 192.168.1.7 ,[fd00::1]:443, *.wild.example"};
  struct Case {
    const char* scheme;
    const char* host;
    const char* port;
    const char* proxy;
  } cases[] = {
      {"https", "k8s.example.com", "6443", "http://proxy.corp:3128"},
      {"https", "K8S.Example.COM", "", "http://proxy.corp:3128"},
      {"http", "k8s.example.com", "8080", "http://plain-proxy:80"},
      {"https", "localhost", "6443", ""},
      {"https", "127.0.0.1", "6443", ""},
      {"https", "127.8.9.10", "6443", ""},
      {"https", "::1", "6443", ""},
      {"https", "a.internal.example", "6443", ""},
      {"https", "internal.example", "6443", "http://proxy.corp:3128"},  // ".x" matches sub-domains only
      {"https", "api.example", "6443", ""},
      {"https", "api.example", "443", "http://proxy.corp:3128"},  // the entry names another port
      {"https", "sub.api.example", "6443", ""},                   // "x" matches x and its sub-domains
      {"https", "10.1.2.3", "6443", ""},
      {"https", "11.1.2.3", "6443", "http://proxy.corp:3128"},
      {"https", "192.168.1.7", "6443", ""},
      {"https", "fd00::1", "443", ""},
      {"https", "fd00::1", "6443", "http://proxy.corp:3128"},
      {"https", "x.wild.example", "6443", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(kube::ChooseProxy("", env, c.scheme, c.host, c.port), c.proxy) << c.host << ":" << c.port;
}

TEST(ProxyChoice, KubeconfigProxyIsUsedForEveryRequest) {
  kube::ProxyEnvironment env{"http://env-proxy:1", "", "*"};
  EXPECT_EQ(kube::ChooseProxy("socks5://p:1080", env, "https", "127.0.0.1", "6443"), "socks5://p:1080");
  EXPECT_EQ(kube::ChooseProxy("", env, "https", "k8s.example", "6443"), "") << "NO_PROXY=* matches all";
  EXPECT_EQ(kube::ChooseProxy("", {}, "https", "k8s.example", "6443"), "");
  EXPECT_EQ(kube::CurlProxyUrl("socks5://p:1080"), "socks5h://p:1080") << "names resolve at the proxy, as in Go";
  EXPECT_EQ(kube::CurlProxyUrl("http://p:3128"), "http://p:3128");
}

}  // namespace
