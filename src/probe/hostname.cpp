/*
 * Decides whether a certificate covers a host and, if not, explains why in the words of Go's
 * crypto/x509. HostnameMismatch reads the subject alternative names, then takes one of two routes:
 * an IP literal is compared with the IP entries only, anything else with the DNS entries only.
 * Addresses are compared in 16-byte form and names in lower case, label by label. A result of
 * nullopt means the host matches.
 */
#include "probe/hostname.h"

#include <arpa/inet.h>
#include <openssl/x509v3.h>

#include <cstring>
#include <vector>

namespace probe {
namespace {

// present separates a certificate without the extension from one whose extension holds no usable
// names; only the first can lead to the Common Name message.
struct SubjectAltNames {
  bool present = false;
  std::vector<std::string> dnsNames;
  std::vector<std::string> ipAddresses;  // raw 4 or 16 bytes
};

SubjectAltNames ReadSubjectAltNames(X509* cert) {
  SubjectAltNames sans;
  sans.present = X509_get_ext_by_NID(cert, NID_subject_alt_name, -1) >= 0;
  auto* names = static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(cert, NID_subject_alt_name, nullptr, nullptr));
  if (names == nullptr) return sans;
  for (int i = 0; i < sk_GENERAL_NAME_num(names); ++i) {
    const GENERAL_NAME* name = sk_GENERAL_NAME_value(names, i);
    if (name->type == GEN_DNS) {
      const ASN1_STRING* s = name->d.dNSName;
      sans.dnsNames.emplace_back(reinterpret_cast<const char*>(ASN1_STRING_get0_data(s)), ASN1_STRING_length(s));
    } else if (name->type == GEN_IPADD) {
      const ASN1_STRING* s = name->d.iPAddress;
      sans.ipAddresses.emplace_back(reinterpret_cast<const char*>(ASN1_STRING_get0_data(s)), ASN1_STRING_length(s));
    }
  }
  GENERAL_NAMES_free(names);
  return sans;
}

std::string CommonName(X509* cert) {
  const X509_NAME* subject = X509_get_subject_name(cert);
  std::string last;
  // Each search resumes after the index passed in, so -1 starts at the first entry. When there are
  // several Common Names, the last readable one wins.
  for (int i = -1; (i = X509_NAME_get_index_by_NID(subject, NID_commonName, i)) >= 0;) {
    unsigned char* utf8 = nullptr;
    int length = ASN1_STRING_to_UTF8(&utf8, X509_NAME_ENTRY_get_data(X509_NAME_get_entry(subject, i)));
    if (length < 0) continue;
    last.assign(reinterpret_cast<char*>(utf8), static_cast<size_t>(length));
    OPENSSL_free(utf8);
  }
  return last;
}

std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// Empty labels are kept: "a..b" gives "a", "" and "b", which is how ValidHostname notices doubled
// dots. The result holds at least one label, even for empty text.
std::vector<std::string> Labels(const std::string& name) {
  std::vector<std::string> labels;
  size_t start = 0;
  for (;;) {
    size_t dot = name.find('.', start);
    labels.push_back(name.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
    if (dot == std::string::npos) return labels;
    start = dot + 1;
  }
}

bool ValidHostname(std::string host, bool isPattern) {
  // Only a host may end in a dot; a pattern that does is left with an empty last label and fails.
  if (!isPattern && !host.empty() && host.back() == '.') host.pop_back();
  if (host.empty() || host == "*") return false;
  auto labels = Labels(host);
  for (size_t i = 0; i < labels.size(); ++i) {
    const std::string& label = labels[i];
    if (label.empty()) return false;
    // The wildcard must be the whole first label: "*.example.com" passes, "f*.example.com" does
    // not.
    if (isPattern && i == 0 && label == "*") continue;
    for (size_t j = 0; j < label.size(); ++j) {
      char c = label[j];
      bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                (c == '-' && j != 0);
      if (!ok) return false;
    }
  }
  return true;
}

bool MatchExactly(const std::string& a, const std::string& b) {
  if (a.empty() || a == "." || b.empty() || b == ".") return false;
  return Lower(a) == Lower(b);
}

// A '*' covers exactly one label, because the label counts must agree. "*.example.com" matches
// "api.example.com", but neither "example.com" nor "a.b.example.com".
bool MatchPattern(const std::string& pattern, std::string host) {
  if (!host.empty() && host.back() == '.') host.pop_back();
  if (pattern.empty() || host.empty()) return false;
  auto patternLabels = Labels(Lower(pattern));
  auto hostLabels = Labels(Lower(host));
  if (patternLabels.size() != hostLabels.size()) return false;
  for (size_t i = 0; i < patternLabels.size(); ++i) {
    if (i == 0 && patternLabels[i] == "*") continue;
    if (patternLabels[i] != hostLabels[i]) return false;
  }
  return true;
}

// The 16-byte form of an IP literal, as Go compares addresses; none when host is no IP.
std::optional<std::string> ParseIp(const std::string& host) {
  unsigned char bytes[16] = {};
  // An IPv4 address goes into the last four bytes behind ff ff, the IPv4-mapped form, so it equals
  // what SixteenBytes makes of a 4-byte entry.
  if (inet_pton(AF_INET, host.c_str(), bytes + 12) == 1) {
    bytes[10] = bytes[11] = 0xff;
    return std::string(reinterpret_cast<char*>(bytes), 16);
  }
  if (inet_pton(AF_INET6, host.c_str(), bytes) == 1) return std::string(reinterpret_cast<char*>(bytes), 16);
  return std::nullopt;
}

std::optional<std::string> SixteenBytes(const std::string& raw) {
  if (raw.size() == 16) return raw;
  if (raw.size() != 4) return std::nullopt;
  // The length 12 is essential, since the literal begins with NULs and would otherwise count as
  // empty.
  return std::string("\0\0\0\0\0\0\0\0\0\0\xff\xff", 12) + raw;
}

std::string FormatIp(const std::string& raw) {
  char text[INET6_ADDRSTRLEN] = {};
  auto sixteen = SixteenBytes(raw);
  if (!sixteen) return "?";
  static const char v4Prefix[] = "\0\0\0\0\0\0\0\0\0\0\xff\xff";
  // A mapped address is shown in dotted form, even when the certificate stores it in 16 bytes.
  if (std::memcmp(sixteen->data(), v4Prefix, 12) == 0)
    inet_ntop(AF_INET, sixteen->data() + 12, text, sizeof text);
  else
    inet_ntop(AF_INET6, sixteen->data(), text, sizeof text);
  return text;
}

std::string Join(const std::vector<std::string>& items) {
  std::string text;
  for (const auto& item : items) text += (text.empty() ? "" : ", ") + item;
  return text;
}

}  // namespace

std::optional<std::string> HostnameMismatch(X509* cert, const std::string& host) {
  SubjectAltNames sans = ReadSubjectAltNames(cert);
  std::string candidate = host;
  // Removes the brackets of an IPv6 literal, "[::1]" to "::1", as inet_pton does not accept them.
  if (candidate.size() >= 3 && candidate.front() == '[' && candidate.back() == ']')
    candidate = candidate.substr(1, candidate.size() - 2);

  std::string shownHost = host;
  std::string valid;
  if (auto ip = ParseIp(candidate)) {
    for (const auto& raw : sans.ipAddresses)
      if (SixteenBytes(raw) == ip) return std::nullopt;
    shownHost = candidate;
    if (sans.ipAddresses.empty())
      return "x509: cannot validate certificate for " + shownHost + " because it doesn't contain any IP SANs";
    std::vector<std::string> shown;
    for (const auto& raw : sans.ipAddresses) shown.push_back(FormatIp(raw));
    valid = Join(shown);
  } else {
    std::string lowered = Lower(host);
    bool validCandidate = ValidHostname(lowered, false);
    for (const auto& name : sans.dnsNames) {
      bool match =
          validCandidate && ValidHostname(name, true) ? MatchPattern(name, lowered) : MatchExactly(name, lowered);
      if (match) return std::nullopt;
    }
    // A fitting Common Name still does not make the host valid; it only changes the message.
    if (!sans.present && MatchPattern(CommonName(cert), host))
      return "x509: certificate relies on legacy Common Name field, use SANs instead";
    valid = Join(sans.dnsNames);
  }
  // Reached for instance when a DNS host meets a certificate that lists only IP addresses.
  if (valid.empty()) return "x509: certificate is not valid for any names, but wanted to match " + shownHost;
  return "x509: certificate is valid for " + valid + ", not " + shownHost;
}

}  // namespace probe
