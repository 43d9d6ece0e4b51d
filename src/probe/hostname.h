#pragma once
// The host name rule of Go's crypto/x509, which the probe's messages follow: names are matched
// against the certificate's DNS names only (no common-name fallback), a wildcard only as the
// whole left-most label, IP addresses against IP address names.
#include <openssl/x509.h>

#include <optional>
#include <string>

namespace probe {

// None when cert is valid for host; otherwise the mismatch message
// ("x509: certificate is valid for a.example, b.example, not c.example").
std::optional<std::string> HostnameMismatch(X509* cert, const std::string& host);

}  // namespace probe
