/*
 * Explains why a trusted or received certificate that bears the right issuer name still did not
 * sign a given certificate. Candidates are filtered by name first, and only a name match goes
 * through the signature checks, which run from the cheap ones on extensions and algorithms to the
 * actual public key operation. The first refusal is quoted together with a readable name for the
 * candidate, and a candidate that passes is skipped. Certificates are only borrowed throughout, so
 * the caller keeps them alive during the call.
 */
#include "net/authority_hint.h"

#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <vector>

#include "net/handles.h"
#include "support/go_quote.h"

namespace net {
namespace {

enum class KeyFamily { kRsa, kEcdsa, kEd25519, kOther };

// Maps key and signature identifiers onto one scale so that they can be compared. Both RSA
// identifiers share a family, so a PSS signature made with a plain RSA key does not count as a key
// type mismatch.
KeyFamily FamilyOf(int keyNid) {
  switch (keyNid) {
    case NID_rsaEncryption:
    case NID_rsassaPss:
      return KeyFamily::kRsa;
    case NID_X9_62_id_ecPublicKey:
      return KeyFamily::kEcdsa;
    case NID_ED25519:
      return KeyFamily::kEd25519;
    default:
      return KeyFamily::kOther;
  }
}

const char* AlgorithmName(KeyFamily family) {
  switch (family) {
    case KeyFamily::kRsa:
      return "RSA";
    case KeyFamily::kEcdsa:
      return "ECDSA";
    // SignatureRefusal returns before naming a kOther family, so the default stands for Ed25519
    // alone.
    default:
      return "Ed25519";
  }
}

const char* GoKeyType(KeyFamily family) {
  switch (family) {
    case KeyFamily::kRsa:
      return "*rsa.PublicKey";
    case KeyFamily::kEcdsa:
      return "*ecdsa.PublicKey";
    default:
      return "ed25519.PublicKey";
  }
}

// Go's SignatureAlgorithm names of the digests it refuses for certificates.
std::optional<std::string> InsecureAlgorithm(int digestNid, KeyFamily family) {
  if (digestNid == NID_sha1) return family == KeyFamily::kEcdsa ? "ECDSA-SHA1" : "SHA1-RSA";
  if (digestNid == NID_md5) return "MD5-RSA";
  // Ed25519 signatures have no separate digest, so they arrive with NID_undef and end here.
  return std::nullopt;
}

// Go's CheckSignatureFrom: why parent cannot have signed child, or nothing when it did.
std::optional<std::string> SignatureRefusal(X509* child, X509* parent) {
  uint32_t flags = X509_get_extension_flags(parent);
  bool basicConstraints = (flags & EXFLAG_BCONS) != 0;
  // X509_get_version counts from zero, so 2 means a version 3 certificate. Such a parent must
  // carry basic constraints, while an older one may lack them; if they are present, they must mark
  // a CA in either case.
  if ((X509_get_version(parent) == 2 && !basicConstraints) || (basicConstraints && (flags & EXFLAG_CA) == 0))
    return "x509: invalid signature: parent certificate cannot sign this kind of certificate";
  // Key usage restricts only when the extension is present; a parent without it may sign.
  if ((flags & EXFLAG_KUSAGE) != 0 && (X509_get_key_usage(parent) & KU_KEY_CERT_SIGN) == 0)
    return "x509: invalid signature: parent certificate cannot sign this kind of certificate";
  EVP_PKEY* key = X509_get0_pubkey(parent);
  KeyFamily keyFamily = key != nullptr ? FamilyOf(EVP_PKEY_get_base_id(key)) : KeyFamily::kOther;
  if (keyFamily == KeyFamily::kOther) return "x509: cannot verify signature: algorithm unimplemented";
  int digestNid = NID_undef, signatureKeyNid = NID_undef;
  // Splits the signature algorithm into digest and key type, for example ecdsa-with-SHA256 into
  // SHA-256 and an EC key. An identifier OpenSSL cannot split is reported as unimplemented.
  if (OBJ_find_sigid_algs(X509_get_signature_nid(child), &digestNid, &signatureKeyNid) == 0)
    return "x509: cannot verify signature: algorithm unimplemented";
  KeyFamily signatureFamily = FamilyOf(signatureKeyNid);
  if (signatureFamily == KeyFamily::kOther) return "x509: cannot verify signature: algorithm unimplemented";
  if (auto insecure = InsecureAlgorithm(digestNid, signatureFamily))
    return "x509: cannot verify signature: insecure algorithm " + *insecure;
  // Comparing families before verifying gives a mismatch its own text instead of a general
  // verification failure.
  if (signatureFamily != keyFamily)
    return std::string("x509: signature algorithm specifies an ") + AlgorithmName(signatureFamily) +
           " public key, but have public key of type " + GoKeyType(keyFamily);
  if (X509_verify(child, key) == 1) return std::nullopt;
  switch (keyFamily) {
    case KeyFamily::kRsa:
      return "crypto/rsa: verification error";
    case KeyFamily::kEcdsa:
      return "x509: ECDSA verification failure";
    default:
      return "x509: Ed25519 verification failure";
  }
}

// The values of one attribute of a name, in order.
std::vector<std::string> Entries(X509_NAME* name, int nid) {
  std::vector<std::string> values;
  // The search resumes after index i, starting from -1, and a negative result ends it. The
  // explicit length below keeps values that contain zero bytes whole.
  for (int i = X509_NAME_get_index_by_NID(name, nid, -1); i >= 0; i = X509_NAME_get_index_by_NID(name, nid, i)) {
    const ASN1_STRING* data = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, i));
    values.emplace_back(reinterpret_cast<const char*>(ASN1_STRING_get0_data(data)), ASN1_STRING_length(data));
  }
  return values;
}

// OPENSSL_free is a macro and cannot be a template argument of FreeWith, hence this function.
void FreeOpenSslText(char* text) { OPENSSL_free(text); }

// Go's name for a candidate: its (last) common name, else its first organization, else its
// serial number.
std::string CandidateName(X509* cert) {
  X509_NAME* subject = X509_get_subject_name(cert);
  std::vector<std::string> commonNames = Entries(subject, NID_commonName);
  // Only the last common name counts: "A" then "B" gives "B", but "A" then an empty one moves on
  // to the organization.
  if (!commonNames.empty() && !commonNames.back().empty()) return commonNames.back();
  std::vector<std::string> organizations = Entries(subject, NID_organizationName);
  if (!organizations.empty()) return organizations.front();
  std::unique_ptr<BIGNUM, FreeWith<BN_free>> serial(ASN1_INTEGER_to_BN(X509_get0_serialNumber(cert), nullptr));
  std::unique_ptr<char, FreeWith<FreeOpenSslText>> digits(serial ? BN_bn2dec(serial.get()) : nullptr);
  // The serial number is printed in decimal, so the byte 0x0A gives "serial:10".
  return std::string("serial:") + (digits ? digits.get() : "0");
}

}  // namespace

std::optional<std::string> CandidateAuthorityHint(X509* child, const std::vector<X509*>& candidates) {
  X509_NAME* issuer = X509_get_issuer_name(child);
  for (X509* candidate : candidates) {
    // A self-signed certificate names itself as issuer, so without this test it could be reported
    // as its own candidate. X509_cmp also catches a separate copy of the same certificate.
    if (candidate == child || X509_cmp(candidate, child) == 0) continue;
    if (X509_NAME_cmp(X509_get_subject_name(candidate), issuer) != 0) continue;
    if (auto refusal = SignatureRefusal(child, candidate))
      return " (possibly because of " + support::GoQuote(*refusal) +
             " while trying to verify candidate authority certificate " + support::GoQuote(CandidateName(candidate)) +
             ")";
  }
  return std::nullopt;
}

}  // namespace net
