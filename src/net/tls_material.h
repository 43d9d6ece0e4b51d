#pragma once
// Checks of PEM certificate and key material, worded as the Go TLS and x509 packages
// word their failures. Nothing secret ever appears in a result.
#include <optional>
#include <string>
#include <string_view>

namespace net {

// Why pem cannot serve as the set of trusted roots, or nothing when at least one
// certificate in it parses: "unable to parse bytes as PEM block",
// "no valid certificate authority data seen", "failed to parse certificate: ...".
std::optional<std::string> RootCertificatesProblem(std::string_view pem);

// The stricter reading of the service account's CA file: every certificate must parse,
// and at least one must be there.
std::optional<std::string> CertificateFileProblem(std::string_view pem);

// Why certPem and keyPem do not form a client certificate:
// "tls: private key does not match public key", "tls: failed to find any PEM data in
// certificate input", ...
std::optional<std::string> KeyPairProblem(std::string_view certPem, std::string_view keyPem);

}  // namespace net
