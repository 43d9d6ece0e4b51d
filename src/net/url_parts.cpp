/*
 * Takes server and proxy URLs apart by string position and builds escaped request text.
 * SplitScheme cuts off the scheme, Authority takes what lies between "//" and the path, query or
 * fragment, and the public functions work on these two results. The pieces are views into the
 * caller's text, which must outlive them; what the public functions return is copied.
 * PercentEscape stands apart and serves both escaping functions with different sets of kept
 * characters.
 */
#include "net/url_parts.h"

#include <cctype>

#include "support/go_quote.h"

namespace net {
namespace {

struct Split {
  bool missingScheme = false;  // the text starts with ':'
  std::string scheme;
  std::string_view rest;
};

Split SplitScheme(std::string_view url) {
  for (size_t i = 0; i < url.size(); ++i) {
    char c = url[i];
    if (std::isalpha(static_cast<unsigned char>(c))) continue;
    if (std::isdigit(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.') {
      if (i == 0) break;
      continue;
    }
    if (c == ':') {
      if (i == 0) return {true, "", url};
      std::string scheme(url.substr(0, i));
      // Lower case here lets the callers compare with plain "https" or "socks5".
      for (auto& ch : scheme) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      return {false, scheme, url.substr(i + 1)};
    }
    break;
  }
  return {false, "", url};
}

// The authority after "//" (up to the path, query or fragment), or nullopt without "//".
std::optional<std::string_view> Authority(std::string_view rest) {
  if (!rest.starts_with("//")) return std::nullopt;
  rest.remove_prefix(2);
  return rest.substr(0, rest.find_first_of("/?#"));
}

bool IsHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// What net/url refuses outright: control characters and broken percent escapes.
bool Unparsable(std::string_view url) {
  for (size_t i = 0; i < url.size(); ++i) {
    auto c = static_cast<unsigned char>(url[i]);
    if (c < 0x20 || c == 0x7F) return true;
    // Two hex digits must follow the '%'. The length test comes first, so "%4" at the end is
    // refused without reading past the text.
    if (c == '%' && (i + 2 >= url.size() || !IsHex(url[i + 1]) || !IsHex(url[i + 2]))) return true;
  }
  return SplitScheme(url).missingScheme;
}

std::string UrlScheme(std::string_view url) { return SplitScheme(url).scheme; }

}  // namespace

std::optional<UrlParts> SplitUrl(std::string_view url) {
  Split split = SplitScheme(url);
  auto authority = Authority(split.rest);
  // "localhost:8080" ends here: it has a scheme but no "//".
  if (split.scheme.empty() || !authority || authority->empty()) return std::nullopt;
  std::string_view afterAuthority = split.rest.substr(2 + authority->size());
  return UrlParts{split.scheme, std::string(*authority),
                  std::string(afterAuthority.substr(0, afterAuthority.find_first_of("?#")))};
}

bool IsHttpsServer(std::string_view server) {
  if (Unparsable(server)) return false;
  Split split = SplitScheme(server);
  if (split.scheme != "https") return false;
  auto authority = Authority(split.rest);
  if (!authority) return false;
  size_t at = authority->rfind('@');
  return !(at == std::string_view::npos ? *authority : authority->substr(at + 1)).empty();
}

std::string ServerWithoutQuery(std::string_view server) {
  Split split = SplitScheme(server);
  auto authority = Authority(split.rest);
  if (split.scheme.empty() || !authority) return std::string(server);
  std::string_view afterAuthority = split.rest.substr(2 + authority->size());
  size_t query = afterAuthority.find('?');
  if (afterAuthority.substr(0, query).size() <= 1 || query == std::string_view::npos) return std::string(server);
  // Cuts from the '?' to the end, so a fragment behind the query goes too.
  return std::string(server.substr(0, server.size() - (afterAuthority.size() - query)));
}

std::optional<std::string> ProxyUrlProblem(std::string_view url) {
  // The URL ends up in an error text, so it passes through RedactedUrl first.
  if (Unparsable(url)) return "could not parse: " + RedactedUrl(url);
  std::string scheme = UrlScheme(url);
  if (scheme == "http" || scheme == "https" || scheme == "socks5") return std::nullopt;
  return "unsupported scheme " + support::GoQuote(scheme) + ", must be http, https, or socks5";
}

std::string RedactedUrl(std::string_view url, std::string_view mask) {
  Split split = SplitScheme(url);
  auto authority = Authority(split.rest);
  if (!authority) return std::string(url);
  size_t at = authority->rfind('@');
  if (at == std::string_view::npos) return std::string(url);
  size_t colon = authority->substr(0, at).find(':');
  if (colon == std::string_view::npos) return std::string(url);
  size_t start = static_cast<size_t>(authority->data() - url.data()) + colon + 1;
  size_t end = static_cast<size_t>(authority->data() - url.data()) + at;
  return std::string(url.substr(0, start)) + std::string(mask) + std::string(url.substr(end));
}

namespace {

// Every byte outside letters, digits and kept as "%XX"; a space as "+" when spaceAsPlus.
std::string PercentEscape(std::string_view text, std::string_view kept, bool spaceAsPlus) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  // The unsigned type matters: isalnum must not get a negative value, and c >> 4 must stay within
  // 0 to 15. Escaping goes byte by byte, so a two-byte UTF-8 character becomes two "%XX" groups.
  for (unsigned char c : text) {
    if (std::isalnum(c) || kept.find(static_cast<char>(c)) != std::string_view::npos) {
      out += static_cast<char>(c);
    } else if (c == ' ' && spaceAsPlus) {
      out += '+';
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 0xF];
    }
  }
  return out;
}

}  // namespace

std::string EscapePath(const std::string& path) { return PercentEscape(path, "-._~$&+,/:;=@", false); }

// Unlike EscapePath this escapes '/', '&' and '=', so a value cannot run into the next parameter:
// "a/b c" becomes "a%2Fb+c".
std::string EscapeQueryComponent(std::string_view text) { return PercentEscape(text, "-._~", true); }

}  // namespace net
