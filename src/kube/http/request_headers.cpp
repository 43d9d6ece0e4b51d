/*
 * Builds a request's headers as "Name: value" lines, and the User-Agent text separately.
 * RequestHeaders sends each line through Add, which throws on control characters before storing
 * it, so a bad value yields no list at all. Names made from impersonation extra keys are escaped
 * first and then put in canonical case.
 */
#include "kube/http/request_headers.h"

#include "support/base64.h"
#include "support/error.h"
#include "support/go_quote.h"
#include "support/printf.h"

namespace kube {
namespace {

const char* Platform() {
#if defined(__x86_64__)
  return "linux/amd64";
#elif defined(__aarch64__)
  return "linux/arm64";
#else
  return "linux/unknown";
#endif
}

// Go's header token characters; anything else in an impersonation extra key is %-escaped.
bool IsHeaderTokenChar(unsigned char c) {
  return std::isalnum(c) || std::string_view("!#$&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

// "example.com/team" becomes "example.com%2Fteam". A percent sign is itself escaped, to %25, so
// escaped and literal text stay distinct.
std::string EscapeHeaderKey(const std::string& key) {
  std::string out;
  for (unsigned char c : key)
    out += IsHeaderTokenChar(c) ? std::string(1, static_cast<char>(c)) : support::Sprintf("%%%02X", c);
  return out;
}

// Go writes header names in canonical form: a capital after each hyphen, the rest lower case.
std::string CanonicalHeaderName(std::string name) {
  bool upper = true;
  for (char& c : name) {
    c = static_cast<char>(upper ? std::toupper(static_cast<unsigned char>(c))
                                : std::tolower(static_cast<unsigned char>(c)));
    upper = c == '-';
  }
  return name;
}

void Add(std::vector<std::string>& headers, const std::string& name, const std::string& value) {
  // Read as unsigned, bytes from 0x80 up pass, so UTF-8 values are accepted; a tab passes too.
  for (unsigned char c : value) {
    if ((c < ' ' && c != '\t') || c == 0x7F)
      throw support::Error("net/http: invalid header field value for " + support::GoQuote(name));
  }
  headers.push_back(name + ": " + value);
}

}  // namespace

std::string UserAgent(const std::string& program, const std::string& gitTag, const std::string& gitCommit) {
  std::string version = gitTag.empty() ? "v0.0.0" : gitTag;
  if (version[0] != 'v') version.insert(0, "v");
  // Cuts a pre-release suffix: "1.4.0-rc.1" ends as "v1.4.0". Without a hyphen find gives npos and
  // the whole version stays.
  version = version.substr(0, version.find('-'));
  std::string commit = gitCommit.empty() ? "unknown" : gitCommit.substr(0, 7);
  return support::Sprintf("%s/%s (%s) kubernetes/%s", program.c_str(), version.c_str(), Platform(), commit.c_str());
}

std::vector<std::string> RequestHeaders(const Config& config, const std::string& bearerToken) {
  std::vector<std::string> headers;
  Add(headers, "Accept", "application/json, */*");
  // A bearer token wins over a username, so at most one Authorization line is sent.
  if (!bearerToken.empty()) {
    Add(headers, "Authorization", "Bearer " + bearerToken);
  } else if (!config.username.empty()) {
    Add(headers, "Authorization", "Basic " + support::EncodeBase64(config.username + ":" + config.password));
  }
  if (!config.impersonateUser.empty()) Add(headers, "Impersonate-User", config.impersonateUser);
  if (!config.impersonateUid.empty()) Add(headers, "Impersonate-Uid", config.impersonateUid);
  for (const auto& group : config.impersonateGroups) Add(headers, "Impersonate-Group", group);
  for (const auto& [key, values] : config.impersonateExtra) {
    // The case change covers the escapes too: key "example.com/team" gives
    // "Impersonate-Extra-Example.com%2fteam". Each value gets its own line, and a key without
    // values adds none.
    std::string name = CanonicalHeaderName("Impersonate-Extra-" + EscapeHeaderKey(key));
    for (const auto& value : values) Add(headers, name, value);
  }
  return headers;
}

}  // namespace kube
