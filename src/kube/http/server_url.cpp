/*
 * Splits a server address into scheme, user info, host, port and path prefix, and joins those
 * parts again for requests and messages. ParseServerUrl first takes the text as a full URL and,
 * failing that, tries once more with a scheme put in front. Both ways end in FromParts, which cuts
 * up the authority and throws support::Error on a malformed host or port.
 */
#include "kube/http/server_url.h"

#include <algorithm>

#include "net/url_parts.h"
#include "support/error.h"
#include "support/go_quote.h"

namespace kube {
namespace {

// Characters Go's URL parser allows in a host name.
bool ValidHostChar(unsigned char c) {
  if (std::isalnum(c) || c >= 0x80) return true;
  return std::string_view("-._~!$&'()*+,;=:[]%").find(static_cast<char>(c)) != std::string_view::npos;
}

ServerUrl FromParts(const net::UrlParts& p, const std::string& whole) {
  ServerUrl url;
  url.scheme = p.scheme;
  std::string authority = p.authority;
  // The last '@' ends the user info, so one inside a password stays there: "a:b@c@host" gives
  // "a:b@c" and "host".
  if (size_t at = authority.rfind('@'); at != std::string::npos) {
    url.userinfo = authority.substr(0, at);
    authority.erase(0, at + 1);
  }
  std::string portPart;
  // In brackets the colons belong to the address: "[::1]:6443" gives host "::1" and portPart
  // ":6443".
  if (!authority.empty() && authority[0] == '[') {
    size_t close = authority.find(']');
    if (close == std::string::npos) throw support::Error("parse " + support::GoQuote(whole) + ": missing ']' in host");
    url.host = authority.substr(1, close - 1);
    portPart = authority.substr(close + 1);
  } else {
    // Without a colon rfind gives npos, and substr then takes the whole authority as the host.
    size_t colon = authority.rfind(':');
    url.host = authority.substr(0, colon);
    if (colon != std::string::npos) portPart = authority.substr(colon);
  }
  if (!portPart.empty()) {
    // portPart still has its colon here. A lone ":" passes, since all_of holds for an empty range,
    // and leaves the port empty.
    if (portPart[0] != ':' ||
        !std::all_of(portPart.begin() + 1, portPart.end(), [](unsigned char c) { return std::isdigit(c); }))
      throw support::Error("parse " + support::GoQuote(whole) + ": invalid port " + support::GoQuote(portPart) +
                           " after host");
    url.port = portPart.substr(1);
  }
  for (unsigned char c : url.host) {
    if (!ValidHostChar(c))
      throw support::Error("parse " + support::GoQuote(whole) + ": invalid character " +
                           support::GoQuote(std::string(1, static_cast<char>(c))) + " in host name");
  }
  url.pathPrefix = p.path;
  while (!url.pathPrefix.empty() && url.pathPrefix.back() == '/') url.pathPrefix.pop_back();
  return url;
}

}  // namespace

std::string ServerUrl::Authority() const {
  // The host is stored without brackets, so a colon in it brings them back: "::1" with port 6443
  // gives "[::1]:6443".
  std::string out = host.find(':') != std::string::npos ? "[" + host + "]" : host;
  if (!port.empty()) out += ":" + port;
  return out;
}

std::string ServerUrl::Origin(bool hidePassword) const {
  std::string out = scheme + "://";
  if (!userinfo.empty()) {
    size_t colon = userinfo.find(':');
    out += hidePassword && colon != std::string::npos ? userinfo.substr(0, colon) + ":***" : userinfo;
    out += "@";
  }
  return out + Authority();
}

ServerUrl ParseServerUrl(const std::string& host, bool tlsDefault) {
  std::string base = host.empty() ? "localhost" : host;
  if (auto parsed = net::SplitUrl(base)) return FromParts(*parsed, base);
  std::string withScheme = (tlsDefault ? "https://" : "http://") + base;
  auto parsed = net::SplitUrl(withScheme);
  if (!parsed) throw support::Error("host must be a URL or a host:port pair: " + support::GoQuote(base));
  // A path is accepted only after an explicit scheme; "host/prefix" is refused here, and the
  // message quotes the text as it was given, without the added scheme.
  if (!parsed->path.empty() && parsed->path != "/")
    throw support::Error("host must be a URL or a host:port pair: " + support::GoQuote(base));
  return FromParts(*parsed, withScheme);
}

}  // namespace kube
