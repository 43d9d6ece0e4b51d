#pragma once
// The parts of server and proxy URLs the connection rules look at, and request paths escaped,
// as Go's net/url reads and writes them.
#include <optional>
#include <string>
#include <string_view>

namespace net {

// "scheme://authority/path?query#fragment" in parts: the scheme in lower case, the
// authority (user information included) and the path. None without a scheme or an authority.
struct UrlParts {
  std::string scheme;
  std::string authority;
  std::string path;
};
std::optional<UrlParts> SplitUrl(std::string_view url);

// Requests go over TLS only to an https URL naming a host; anything else is plain HTTP.
bool IsHttpsServer(std::string_view server);

// A server URL with a path beyond "/" loses its query; the path stays a request prefix.
std::string ServerWithoutQuery(std::string_view server);

// Empty when url can serve as proxy, else why not:
// "unsupported scheme \"ftp\", must be http, https, or socks5".
std::optional<std::string> ProxyUrlProblem(std::string_view url);

// The URL with the password of its user information replaced by mask: "xxxxx" where Go's URL
// writer redacts, "***" where its HTTP client names a request.
std::string RedactedUrl(std::string_view url, std::string_view mask = "xxxxx");

// A path as Go's URL writer escapes it: everything but letters, digits, "-._~$&+,/:;=@".
std::string EscapePath(const std::string& path);

// A query key or value as Go's url.QueryEscape writes it: letters, digits and "-._~" stay,
// a space becomes "+", everything else "%XX".
std::string EscapeQueryComponent(std::string_view text);

}  // namespace net
