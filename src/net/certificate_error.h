#pragma once
// Go's texts for a server certificate that fails verification ("x509: certificate signed by
// unknown authority", "x509: certificate is valid for a, b, not c", ...), from OpenSSL's
// findings.
#include <optional>
#include <string>
#include <vector>

#include "support/timestamp.h"

typedef struct x509_st X509;

namespace net {

// Go's host name check: nothing when cert is valid for name (a DNS name or an IP address;
// the subject's common name never counts), else Go's x509 text.
std::optional<std::string> HostnameMismatch(X509* cert, const std::string& name);

// The x509 text for a chain OpenSSL refused with verifyError at failing, judged in Go's
// order: the leaf's validity period, then its names, then the chain. candidates are the
// trusted certificates, then the ones the server sent, for Go's hint on an unknown authority.
std::string CertificateError(X509* leaf, int verifyError, X509* failing, const std::string& name,
                             support::Timestamp now, const std::vector<X509*>& candidates = {});

}  // namespace net
