// Go's texts for server certificates that fail verification.
#include "net/certificate_error.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <optional>

#include "net/authority_hint.h"
#include "net/handles.h"
#include "utc_format.h"
#include "zone_guard.h"

namespace {

using Certificate = net::X509Ptr;

// A self-signed certificate with the given subject alternative names ("DNS:a,IP:1.2.3.4"),
// common name and validity, in seconds from now.
Certificate MakeCertificate(const char* altNames, const char* commonName, long notBefore, long notAfter) {
  // The key exists only for this certificate. X509_set_pubkey takes its own reference, so the
  // EVP_PKEY_free at the end drops just this function's share.
  EVP_PKEY* key = EVP_EC_gen("P-256");
  Certificate cert(X509_new());
  // X.509 counts versions from zero, so 2 stands for v3, the version that may carry extensions
  // such as the alternative names.
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
  // Both offsets count from the current time and may be negative: -7200 and -3600 give a window
  // that closed an hour ago, 3600 and 7200 one that opens in an hour.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), notBefore);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), notAfter);
  X509_set_pubkey(cert.get(), key);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
  // The issuer is a copy of the name, so the common name must be in the subject by now; copying
  // earlier would leave the issuer empty.
  X509_set_issuer_name(cert.get(), name);
  // A null altNames leaves the extension out altogether, which the common-name-only cases need.
  if (altNames != nullptr) {
    X509V3_CTX context;
    X509V3_set_ctx(&context, cert.get(), cert.get(), nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &context, NID_subject_alt_name, altNames);
    X509_add_ext(cert.get(), ext, -1);
    // X509_add_ext stores a duplicate, so the original still belongs to this function.
    X509_EXTENSION_free(ext);
  }
  // Signing comes last because the signature covers the fields and extensions set above.
  X509_sign(cert.get(), key, EVP_sha256());
  EVP_PKEY_free(key);
  return cert;
}

// gtest builds a new fixture object for each test, so the guard lives from before the test body
// until after it.
class CertificateErrorTest : public ::testing::Test {
 private:
  testing_files::ZoneGuard utc_{"UTC"};
};

TEST_F(CertificateErrorTest, HostNames) {
  auto cert = MakeCertificate("DNS:localhost,DNS:kubernetes.default.svc,DNS:*.apps.example,IP:127.0.0.1,IP:::1", "api",
                              -60, 3600);
  // The list covers a difference in case, a wildcard standing for one label, and an address of
  // each family.
  for (const char* good : {"localhost", "KUBERNETES.default.svc", "x.apps.example", "127.0.0.1", "::1"})
    EXPECT_EQ(net::HostnameMismatch(cert.get(), good), std::nullopt) << good;
  EXPECT_EQ(net::HostnameMismatch(cert.get(), "wrong.example"),
            "x509: certificate is valid for localhost, kubernetes.default.svc, *.apps.example, not wrong.example");
  // The wildcard stands for exactly one label, and here two labels, a and b, precede apps.example.
  EXPECT_EQ(net::HostnameMismatch(cert.get(), "a.b.apps.example"),
            "x509: certificate is valid for localhost, kubernetes.default.svc, *.apps.example, not a.b.apps.example");
  // A host that is an IP address is held against the IP entries alone, so the message lists the
  // two addresses and none of the DNS names.
  EXPECT_EQ(net::HostnameMismatch(cert.get(), "10.0.0.1"),
            "x509: certificate is valid for 127.0.0.1, ::1, not 10.0.0.1");

  // With no IP entry at all there is nothing to list, and the text changes to the one about
  // missing IP SANs.
  auto namesOnly = MakeCertificate("DNS:localhost", "api", -60, 3600);
  EXPECT_EQ(net::HostnameMismatch(namesOnly.get(), "127.0.0.1"),
            "x509: cannot validate certificate for 127.0.0.1 because it doesn't contain any IP SANs");
  // Go never falls back to the common name.
  auto legacy = MakeCertificate(nullptr, "legacy.example", -60, 3600);
  // The legacy text appears when the common name equals the wanted host; with any other host, as
  // in the next check, the certificate simply has no names.
  EXPECT_EQ(net::HostnameMismatch(legacy.get(), "legacy.example"),
            "x509: certificate relies on legacy Common Name field, use SANs instead");
  EXPECT_EQ(net::HostnameMismatch(legacy.get(), "other.example"),
            "x509: certificate is not valid for any names, but wanted to match other.example");
}

// Each certificate has more than one thing to report, and the check that comes first decides the
// text: validity, then host name, then the chain error passed in.
TEST_F(CertificateErrorTest, GoOrderValidityThenNameThenChain) {
  support::Timestamp now = support::Now();
  now.nanos = 0;
  // Three faults at once: the certificate is expired, names another host, and comes with an issuer
  // error. Only the expiry may be reported.
  auto expired = MakeCertificate("DNS:wrong.example", "api", -7200, -3600);
  std::string text = net::CertificateError(expired.get(), X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY, expired.get(),
                                           "localhost", now);
  // rfind with position 0 can match only at the start, so a result of 0 means that the text begins
  // with this prefix.
  EXPECT_EQ(text.rfind("x509: certificate has expired or is not yet valid: current time ", 0), 0u) << text;
  EXPECT_NE(text.find(" is after "), std::string::npos) << text;
  EXPECT_EQ(text.back(), 'Z');

  auto early = MakeCertificate("DNS:localhost", "api", 3600, 7200);
  // The window opens an hour from now, so the current time is reported as before the start instead
  // of after the end.
  EXPECT_NE(net::CertificateError(early.get(), X509_V_ERR_CERT_NOT_YET_VALID, early.get(), "localhost", now)
                .find(" is before "),
            std::string::npos);

  auto valid = MakeCertificate("DNS:localhost", "api", -60, 3600);
  // Validity passes here, so the name mismatch is reported although the chain error is passed as
  // well.
  EXPECT_EQ(net::CertificateError(valid.get(), X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT, valid.get(), "other", now),
            "x509: certificate is valid for localhost, not other");
  // With validity and name in order the chain error is reached; this code and the one below lead
  // to the same text.
  EXPECT_EQ(net::CertificateError(valid.get(), X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT, valid.get(), "localhost", now),
            "x509: certificate signed by unknown authority");
  EXPECT_EQ(
      net::CertificateError(valid.get(), X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY, valid.get(), "localhost", now),
      "x509: certificate signed by unknown authority");
}

TEST_F(CertificateErrorTest, ExpiryTimesAreRfc3339) {
  auto expired = MakeCertificate("DNS:localhost", "api", -7200, -3600);
  // One timestamp serves both the expected text and the call, so a clock tick between them cannot
  // make the test fail.
  support::Timestamp now = support::Now();
  std::string current = testing_files::FormatUtc(now.unixSeconds, "%Y-%m-%dT%H:%M:%SZ");
  std::string text = net::CertificateError(expired.get(), X509_V_ERR_CERT_HAS_EXPIRED, expired.get(), "localhost", now);
  std::string head = "x509: certificate has expired or is not yet valid: current time " + current + " is after ";
  EXPECT_EQ(text.substr(0, head.size()), head);
  // The expiry is checked by length only, since its exact second was fixed inside MakeCertificate.
  // YYYY-MM-DDTHH:MM:SSZ has 10 + 1 + 8 + 1 = 20 characters, which leaves no room for a fraction
  // or a numeric offset.
  EXPECT_EQ(text.size(), head.size() + 20) << text;
}

// A certificate for subject ("/CN=a/O=b" split on '/') holding key's public half, signed by
// issuerKey in the name of issuer (itself when null); a CA when ca, with altNames when given.
Certificate Issue(const std::string& subject, EVP_PKEY* key, X509* issuer, EVP_PKEY* issuerKey, bool ca,
                  const char* altNames = nullptr) {
  // The keys and the issuer stay with the caller. A self-signed certificate needs a null issuer
  // and the same key passed as key and issuerKey.
  Certificate cert(X509_new());
  X509_set_version(cert.get(), 2);
  // The "serial" case below expects this number in its hint, so the two must change together.
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 4242);
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -60);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 3600);
  X509_set_pubkey(cert.get(), key);
  X509_NAME* name = X509_get_subject_name(cert.get());
  // Starting at 1 skips the leading slash. For "/CN=a/O=b" the first round takes [1, 5) as "CN=a";
  // in the second, find gives npos, min turns it into the length 9, and [6, 9) is "O=b". Then
  // start is 10 and the loop ends. Each part must contain a '='.
  for (size_t start = 1; start < subject.size();) {
    size_t end = std::min(subject.find('/', start), subject.size());
    std::string entry = subject.substr(start, end - start);
    size_t equals = entry.find('=');
    X509_NAME_add_entry_by_txt(name, entry.substr(0, equals).c_str(), MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(entry.c_str() + equals + 1), -1, -1, 0);
    start = end + 1;
  }
  // This has to follow the loop, because a self-signed certificate copies the subject that the
  // loop has just filled.
  X509_set_issuer_name(cert.get(), issuer != nullptr ? X509_get_subject_name(issuer) : name);
  X509V3_CTX context;
  X509V3_set_ctx(&context, issuer != nullptr ? issuer : cert.get(), cert.get(), nullptr, nullptr, 0);
  X509_EXTENSION* ext =
      X509V3_EXT_conf_nid(nullptr, &context, NID_basic_constraints, ca ? "critical,CA:TRUE" : "CA:FALSE");
  X509_add_ext(cert.get(), ext, -1);
  X509_EXTENSION_free(ext);
  if (altNames != nullptr) {
    ext = X509V3_EXT_conf_nid(nullptr, &context, NID_subject_alt_name, altNames);
    X509_add_ext(cert.get(), ext, -1);
    X509_EXTENSION_free(ext);
  }
  // Ed25519 hashes as part of the algorithm itself, and OpenSSL wants a null digest for it; EC and
  // RSA keys sign with SHA-256.
  X509_sign(cert.get(), issuerKey, EVP_PKEY_get_base_id(issuerKey) == EVP_PKEY_ED25519 ? nullptr : EVP_sha256());
  return cert;
}

// A CA re-created under the same name (another key) is the candidate Go names in its hint.
TEST(CandidateAuthorityHint, NamesWhyTheSameNamedAuthorityWasRefused) {
  // Two keys of each kind: one signs the leaf, the other belongs to the same-named candidate, so
  // the signature check fails within a single algorithm.
  net::EvpPkeyPtr ec(EVP_EC_gen("P-256")), ecOther(EVP_EC_gen("P-256")), rsa(EVP_RSA_gen(2048)),
      rsaOther(EVP_RSA_gen(2048)), ed(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519")),
      edOther(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"));
  // The hint starts with a space because it is appended directly to the "unknown authority" text.
  auto hint = [](const std::string& why, const std::string& name) {
    return " (possibly because of \"" + why + "\" while trying to verify candidate authority certificate \"" + name +
           "\")";
  };
  struct Case {
    const char* what;
    EVP_PKEY* caKey;         // signs the leaf
    EVP_PKEY* candidateKey;  // the trusted CA's key
    // The hint names the candidate by its common name, else by its first organization ("acme", not
    // "second"), else by its serial number, as the last rows show.
    std::string candidateSubject;
    // In the "not a CA" row the key is wrong too, yet the reason given is the missing CA right, so
    // that check comes before the signature.
    bool candidateIsCa;
    // Empty when the candidate's key does verify the leaf, as there is then no refusal to explain.
    std::optional<std::string> expected;
  } cases[] = {
      {"ECDSA", ec.get(), ecOther.get(), "/CN=cluster-ca", true,
       hint("x509: ECDSA verification failure", "cluster-ca")},
      {"RSA", rsa.get(), rsaOther.get(), "/CN=cluster-ca", true, hint("crypto/rsa: verification error", "cluster-ca")},
      {"Ed25519", ed.get(), edOther.get(), "/CN=cluster-ca", true,
       hint("x509: Ed25519 verification failure", "cluster-ca")},
      {"key type", ec.get(), rsa.get(), "/CN=cluster-ca", true,
       hint("x509: signature algorithm specifies an ECDSA public key, but have public key of type *rsa.PublicKey",
            "cluster-ca")},
      {"not a CA", ec.get(), ecOther.get(), "/CN=cluster-ca", false,
       hint("x509: invalid signature: parent certificate cannot sign this kind of certificate", "cluster-ca")},
      {"organization", ec.get(), ecOther.get(), "/O=acme/O=second", true,
       hint("x509: ECDSA verification failure", "acme")},
      {"serial", ec.get(), ecOther.get(), "/C=DE", true, hint("x509: ECDSA verification failure", "serial:4242")},
      {"the right key", ec.get(), ec.get(), "/CN=cluster-ca", true, std::nullopt},
  };
  for (const Case& c : cases) {
    // The real issuer lends the leaf its issuer name and is not handed to the function under test.
    Certificate ca = Issue(c.candidateSubject, c.caKey, nullptr, c.caKey, true);
    Certificate leaf = Issue("/CN=kube-apiserver", ec.get(), ca.get(), c.caKey, false);
    Certificate candidate = Issue(c.candidateSubject, c.candidateKey, nullptr, c.candidateKey, c.candidateIsCa);
    // This one stands first in the list under a different name, so it must be passed over without
    // producing a hint.
    Certificate unrelated = Issue("/CN=another-ca", ecOther.get(), nullptr, ecOther.get(), true);
    EXPECT_EQ(net::CandidateAuthorityHint(leaf.get(), {unrelated.get(), candidate.get()}), c.expected) << c.what;
  }
}

TEST_F(CertificateErrorTest, UnknownAuthorityCarriesTheHint) {
  net::EvpPkeyPtr key(EVP_EC_gen("P-256")), other(EVP_EC_gen("P-256"));
  Certificate ca = Issue("/CN=cluster-ca", key.get(), nullptr, key.get(), true);
  // The alternative name matches the host, so the name check passes and the chain error is what
  // gets reported.
  Certificate leaf = Issue("/CN=api", key.get(), ca.get(), key.get(), false, "DNS:api");
  // Same name as the issuer but another key, so the candidate is found by name and then fails on
  // the signature.
  Certificate recreated = Issue("/CN=cluster-ca", other.get(), nullptr, other.get(), true);
  EXPECT_EQ(net::CertificateError(leaf.get(), X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY, leaf.get(), "api",
                                  support::Now(), {recreated.get()}),
            "x509: certificate signed by unknown authority (possibly because of \"x509: ECDSA verification failure\" "
            "while trying to verify candidate authority certificate \"cluster-ca\")");
}

}  // namespace
