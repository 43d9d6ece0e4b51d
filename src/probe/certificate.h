#pragma once
// The facts of a server certificate that probe results quote.
#include <openssl/x509.h>

#include <optional>
#include <string>

#include "support/timestamp.h"

namespace probe {

struct LeafCertificate {
  support::Timestamp notAfter;
  std::string issuer;  // RFC 2253 form
};

// None when the certificate's time cannot be read.
std::optional<support::Timestamp> Asn1TimeToTimestamp(const ASN1_TIME* time);

// RFC 2253: most specific component first, multi-valued components joined by "+", well-known
// types by their short names, any other type as "<dotted oid>=#<hex DER>", reserved characters
// escaped with a backslash.
std::string DistinguishedNameRfc2253(const X509_NAME* name);

}  // namespace probe
