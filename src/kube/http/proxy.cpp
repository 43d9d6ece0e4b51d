/*
 * Picks the proxy for a request from an explicit URL or the environment. ChooseProxy takes the
 * first rule that decides: the explicit URL, no proxy set for the scheme, a local host, then the
 * NO_PROXY list; an empty result means a direct connection. Addresses are brought to one 16-byte
 * form, so that IPv4, IPv6 and CIDR entries are compared by the same code. CurlProxyUrl then
 * rewrites a chosen URL for libcurl.
 */
#include "kube/http/proxy.h"

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

namespace kube {
namespace {

std::string EnvAny(const char* upper, const char* lower) {
  for (const char* name : {upper, lower}) {
    const char* value = std::getenv(name);
    // A variable set to an empty string counts as unset, so the lower-case name still gets its
    // turn.
    if (value != nullptr && *value != '\0') return value;
  }
  return "";
}

std::string Lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// An address as 16 bytes, IPv4 in its IPv6-mapped form, as Go compares addresses.
using Address = std::array<unsigned char, 16>;

std::optional<Address> ParseIp(std::string_view text) {
  std::string s(text);
  Address a{};
  in_addr v4{};
  if (inet_pton(AF_INET, s.c_str(), &v4) == 1) {
    a[10] = a[11] = 0xFF;
    std::memcpy(&a[12], &v4, 4);
    return a;
  }
  if (inet_pton(AF_INET6, s.c_str(), a.data()) == 1) return a;
  return std::nullopt;
}

bool IsV4(const Address& a) {
  static const unsigned char prefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
  return std::equal(a.begin(), a.begin() + 12, prefix);
}

bool IsLoopback(const Address& a) {
  if (IsV4(a)) return a[12] == 127;
  static const Address one = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  return a == one;
}

struct Cidr {
  Address network;
  int bits;  // counted over the 16 bytes
};

std::optional<Cidr> ParseCidr(std::string_view text) {
  size_t slash = text.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  auto ip = ParseIp(text.substr(0, slash));
  std::string_view digits = text.substr(slash + 1);
  // At most three digits are let through, so std::stoi below can neither throw nor overflow.
  if (!ip || digits.empty() || digits.size() > 3 ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  int bits = std::stoi(std::string(digits));
  bool v4 = text.substr(0, slash).find(':') == std::string_view::npos;
  if (bits > (v4 ? 32 : 128)) return std::nullopt;
  return Cidr{*ip, v4 ? bits + 96 : bits};
}

bool Contains(const Cidr& cidr, const Address& a) {
  for (int i = 0; i < 16; ++i) {
    int bitsHere = std::clamp(cidr.bits - i * 8, 0, 8);
    // Keeps the top bitsHere bits of the byte: for 4, 0xFF00 >> 4 is 0xFF0, whose low byte is
    // 0xF0. Bytes past the prefix get mask 0 and always agree.
    auto mask = static_cast<unsigned char>(0xFF00 >> bitsHere);
    if ((cidr.network[i] & mask) != (a[i] & mask)) return false;
  }
  return true;
}

// "host:port" or "[v6]:port" split as Go's net.SplitHostPort does for NO_PROXY entries.
bool SplitHostPort(std::string_view entry, std::string_view& host, std::string_view& port) {
  if (!entry.empty() && entry[0] == '[') {
    size_t close = entry.find(']');
    if (close == std::string_view::npos || close + 1 >= entry.size() || entry[close + 1] != ':') return false;
    host = entry.substr(1, close - 1);
    port = entry.substr(close + 2);
    return true;
  }
  size_t colon = entry.rfind(':');
  // More than one colon without brackets is taken for a bare IPv6 address, not for a host and
  // port.
  if (colon == std::string_view::npos || entry.find(':') != colon) return false;
  host = entry.substr(0, colon);
  port = entry.substr(colon + 1);
  return true;
}

bool NoProxyMatches(std::string_view noProxy, const std::string& host, std::string_view port,
                    const std::optional<Address>& ip) {
  size_t start = 0;
  // After the last entry start is size() + 1, which ends the loop; empty entries between commas
  // are skipped.
  while (start <= noProxy.size()) {
    size_t comma = noProxy.find(',', start);
    if (comma == std::string_view::npos) comma = noProxy.size();
    std::string entry = Lower(Trim(noProxy.substr(start, comma - start)));
    start = comma + 1;
    if (entry.empty()) continue;
    if (entry == "*") return true;
    // A CIDR entry is settled here, and matches only when the request's host is itself an IP
    // address.
    if (auto cidr = ParseCidr(entry)) {
      if (ip && Contains(*cidr, *ip)) return true;
      continue;
    }
    std::string_view entryHost = entry, entryPort;
    // When the split fails, entryHost is still the whole entry and entryPort empty, which matches
    // every port. An entry such as ":8080" names no host and is skipped.
    if (SplitHostPort(entry, entryHost, entryPort) && entryHost.empty()) continue;
    bool portMatches = entryPort.empty() || entryPort == port;
    if (auto entryIp = ParseIp(entryHost)) {
      if (ip && *ip == *entryIp && portMatches) return true;
      continue;
    }
    std::string suffix(entryHost);
    if (suffix.rfind("*.", 0) == 0) suffix.erase(0, 1);
    // "example.com" matches itself and its subdomains; ".example.com" and "*.example.com" match
    // subdomains only. The dot put in front keeps "notexample.com" from matching "example.com".
    bool matchHost = suffix[0] != '.';
    if (matchHost) suffix.insert(0, ".");
    bool hostMatches =
        (host.size() >= suffix.size() && host.compare(host.size() - suffix.size(), suffix.size(), suffix) == 0) ||
        (matchHost && host == suffix.substr(1));
    if (hostMatches && portMatches) return true;
  }
  return false;
}

std::string WithScheme(const std::string& proxy) {
  size_t sep = proxy.find("://");
  if (sep != std::string::npos && sep > 0 && sep + 3 < proxy.size()) return proxy;
  return "http://" + proxy;
}

}  // namespace

ProxyEnvironment ProxyEnvironment::FromProcess() {
  return {EnvAny("HTTPS_PROXY", "https_proxy"), EnvAny("HTTP_PROXY", "http_proxy"), EnvAny("NO_PROXY", "no_proxy")};
}

std::string ChooseProxy(const std::string& proxyUrl, const ProxyEnvironment& env, std::string_view scheme,
                        std::string_view host, std::string_view port) {
  // Returned as given, before the local host and NO_PROXY rules are looked at.
  if (!proxyUrl.empty()) return proxyUrl;
  const std::string& proxy = scheme == "https" ? env.httpsProxy : env.httpProxy;
  if (proxy.empty()) return "";
  std::string name = Lower(host);
  // The default port is filled in so that a NO_PROXY entry like "example.com:443" matches an https
  // URL that names no port.
  if (port.empty()) port = scheme == "https" ? "443" : "80";
  if (name == "localhost") return "";
  auto ip = ParseIp(name);
  if (ip && IsLoopback(*ip)) return "";
  if (NoProxyMatches(env.noProxy, name, port, ip)) return "";
  return WithScheme(proxy);
}

std::string CurlProxyUrl(const std::string& proxy) {
  if (proxy.rfind("socks5://", 0) == 0) return "socks5h://" + proxy.substr(9);
  return proxy;
}

}  // namespace kube
