/*
 * Words a failed certificate verification by examining the certificate again rather than just
 * translating OpenSSL's error code. CertificateError tries the leaf's dates and names first, and
 * only then uses the code to choose between an expired chain member, an unknown authority and
 * OpenSSL's own wording. HostnameMismatch also works alone, for a chain that OpenSSL accepted.
 * Both rest on helpers that decode the subject alternative names and format times.
 */
#include "net/certificate_error.h"

#include <arpa/inet.h>
#include <openssl/asn1.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>
#include <strings.h>

#include <ctime>
#include <vector>

#include "net/address.h"
#include "net/authority_hint.h"
#include "net/handles.h"
#include "support/printf.h"

namespace net {
namespace {

// Decodes the extension into a new structure that the caller owns. The result is null when the
// certificate has no such extension or it cannot be decoded.
GeneralNamesPtr SubjectAltNames(X509* cert) {
  return GeneralNamesPtr(static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(cert, NID_subject_alt_name, nullptr, nullptr)));
}

// The text of an address in a subject alternative name.
std::string IpText(const ASN1_OCTET_STRING* ip) {
  // Starts empty, so an address that is neither 4 nor 16 bytes long yields an empty string.
  char text[INET6_ADDRSTRLEN] = "";
  int length = ASN1_STRING_length(ip);
  const unsigned char* bytes = ASN1_STRING_get0_data(ip);
  if (length == 4) inet_ntop(AF_INET, bytes, text, sizeof text);
  if (length == 16) inet_ntop(AF_INET6, bytes, text, sizeof text);
  return text;
}

std::string Join(const std::vector<std::string>& parts) {
  std::string out;
  for (const auto& part : parts) out += (out.empty() ? "" : ", ") + part;
  return out;
}

// The SAN entries of one kind, in certificate order.
std::vector<std::string> AltNames(X509* cert, int type) {
  std::vector<std::string> out;
  GeneralNamesPtr names = SubjectAltNames(cert);
  // The names test covers a certificate without the extension, which gives an empty list.
  for (int i = 0; names && i < sk_GENERAL_NAME_num(names.get()); ++i) {
    const GENERAL_NAME* entry = sk_GENERAL_NAME_value(names.get(), i);
    if (entry->type != type) continue;
    if (type == GEN_IPADD) {
      out.push_back(IpText(entry->d.iPAddress));
    } else {
      // Reads the union as a DNS name, so type must be GEN_DNS or GEN_IPADD; other kinds store
      // different structures there.
      const ASN1_IA5STRING* dns = entry->d.dNSName;
      out.emplace_back(reinterpret_cast<const char*>(ASN1_STRING_get0_data(dns)), ASN1_STRING_length(dns));
    }
  }
  return out;
}

// Compares the first common name as plain text, ignoring case and without wildcards. It serves
// only to choose an error text and never makes a name valid.
bool CommonNameMatches(X509* cert, const std::string& name) {
  char common[256] = "";
  if (X509_NAME_get_text_by_NID(X509_get_subject_name(cert), NID_commonName, common, sizeof common) <= 0) return false;
  return strcasecmp(common, name.c_str()) == 0;
}

std::string Rfc3339(const ASN1_TIME* time) {
  std::tm tm{};
  if (ASN1_TIME_to_tm(time, &tm) != 1) return "";
  char text[32];
  // ASN1_TIME_to_tm fills in UTC fields, which is why the "Z" can be fixed text.
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return text;
}

// The current time as Go prints it: RFC 3339 in the local zone, "Z" for a zero offset.
std::string LocalRfc3339(support::Timestamp t) {
  std::time_t seconds = t.unixSeconds;
  std::tm tm{};
  localtime_r(&seconds, &tm);
  char text[40];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &tm);
  long offset = tm.tm_gmtoff;
  if (offset == 0) return std::string(text) + "Z";
  // The sign is handled apart so that the division works on a positive number: an offset of -12600
  // seconds gives 210 minutes, printed as "-03:30".
  long minutes = (offset < 0 ? -offset : offset) / 60;
  return std::string(text) + support::Sprintf("%c%02ld:%02ld", offset < 0 ? '-' : '+', minutes / 60, minutes % 60);
}

// Go's CertificateInvalidError for a certificate outside its validity period at now.
std::optional<std::string> ValidityError(X509* cert, support::Timestamp now) {
  std::time_t seconds = now.unixSeconds;
  const ASN1_TIME* notBefore = X509_get0_notBefore(cert);
  const ASN1_TIME* notAfter = X509_get0_notAfter(cert);
  const char* prefix = "x509: certificate has expired or is not yet valid: current time ";
  // A positive result means that the validity period starts after now; in the next test a negative
  // one means that it has already ended.
  if (X509_cmp_time(notBefore, &seconds) > 0) return prefix + LocalRfc3339(now) + " is before " + Rfc3339(notBefore);
  if (X509_cmp_time(notAfter, &seconds) < 0) return prefix + LocalRfc3339(now) + " is after " + Rfc3339(notAfter);
  return std::nullopt;
}

// Selects the codes that share the "unknown authority" text and may get a hint. The rest keep
// OpenSSL's wording.
bool IsChainError(int error) {
  switch (error) {
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_CERT_SIGNATURE_FAILURE:
    case X509_V_ERR_UNABLE_TO_DECRYPT_CERT_SIGNATURE:
    case X509_V_ERR_CERT_UNTRUSTED:
    case X509_V_ERR_CERT_REJECTED:
    case X509_V_ERR_INVALID_CA:
    case X509_V_ERR_PATH_LENGTH_EXCEEDED:
    case X509_V_ERR_AKID_SKID_MISMATCH:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::optional<std::string> HostnameMismatch(X509* cert, const std::string& name) {
  // An address is compared with IP entries only, so a DNS entry that spells the same address does
  // not match.
  if (IsIpAddress(name)) {
    if (X509_check_ip_asc(cert, name.c_str(), 0) == 1) return std::nullopt;
    std::vector<std::string> addresses = AltNames(cert, GEN_IPADD);
    if (addresses.empty())
      return "x509: cannot validate certificate for " + name + " because it doesn't contain any IP SANs";
    return "x509: certificate is valid for " + Join(addresses) + ", not " + name;
  }
  // The first flag refuses wildcards within a label, such as "w*.example.com", but allows
  // "*.example.com". The second stops OpenSSL from falling back to the common name when there are
  // no DNS entries.
  unsigned flags = X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS | X509_CHECK_FLAG_NEVER_CHECK_SUBJECT;
  if (X509_check_host(cert, name.c_str(), name.size(), flags, nullptr) == 1) return std::nullopt;
  // The legacy text needs both conditions: no usable alternative names, and a common name that
  // would have matched.
  if (!SubjectAltNames(cert) && CommonNameMatches(cert, name))
    return std::string("x509: certificate relies on legacy Common Name field, use SANs instead");
  std::vector<std::string> dnsNames = AltNames(cert, GEN_DNS);
  if (dnsNames.empty()) return "x509: certificate is not valid for any names, but wanted to match " + name;
  return "x509: certificate is valid for " + Join(dnsNames) + ", not " + name;
}

std::string CertificateError(X509* leaf, int verifyError, X509* failing, const std::string& name,
                             support::Timestamp now, const std::vector<X509*>& candidates) {
  if (auto invalid = ValidityError(leaf, now)) return *invalid;
  if (auto mismatch = HostnameMismatch(leaf, name)) return *mismatch;
  // The leaf's dates have passed by now, so this is for another certificate in the chain. If
  // failing is within its period at now, control goes on to OpenSSL's text at the end.
  if (verifyError == X509_V_ERR_CERT_HAS_EXPIRED || verifyError == X509_V_ERR_CERT_NOT_YET_VALID) {
    if (auto invalid = ValidityError(failing, now)) return *invalid;
  }
  // The hint brings its own leading space, so it is appended directly, and a missing hint adds
  // nothing.
  if (IsChainError(verifyError))
    return "x509: certificate signed by unknown authority" + CandidateAuthorityHint(failing, candidates).value_or("");
  return std::string("x509: ") + X509_verify_cert_error_string(verifyError);
}

}  // namespace net
