/*
 * Replaces OpenSSL's verdict on a server certificate with one that ranks all problems found.
 * Install registers Verify on the TLS context; Verify runs the normal chain check with
 * CollectProblem as callback, which notes each problem and lets the check go on. Verify then picks
 * one problem, words it in failure_ and tells OpenSSL the matching error code. Each handshake
 * overwrites failure_, so Failure speaks of the latest one only and should be read after it.
 */
#include "probe/chain_verifier.h"

#include <openssl/x509_vfy.h>

#include <optional>
#include <vector>

#include "probe/certificate.h"
#include "probe/handles.h"
#include "probe/hostname.h"
#include "support/rfc_time.h"

namespace probe {
namespace {

// One complaint from the chain check; depth 0 is the leaf, higher numbers lie closer to the root.
struct Problem {
  int error = X509_V_OK;
  int depth = 0;
  X509Ptr cert;
};

int CollectProblem(int ok, X509_STORE_CTX* store) {
  if (!ok) {
    auto* problems = static_cast<std::vector<Problem>*>(X509_STORE_CTX_get_app_data(store));
    X509* cert = X509_STORE_CTX_get_current_cert(store);
    // The store only lends the certificate, and Problem owns its copy of the pointer, so it needs
    // its own reference. Some problems come without a certificate.
    if (cert != nullptr) X509_up_ref(cert);
    problems->push_back({X509_STORE_CTX_get_error(store), X509_STORE_CTX_get_error_depth(store), X509Ptr(cert)});
  }
  return 1;  // go on, so every problem is seen and the most telling one reported
}

bool IsValidityError(int error) {
  return error == X509_V_ERR_CERT_HAS_EXPIRED || error == X509_V_ERR_CERT_NOT_YET_VALID ||
         error == X509_V_ERR_ERROR_IN_CERT_NOT_AFTER_FIELD || error == X509_V_ERR_ERROR_IN_CERT_NOT_BEFORE_FIELD;
}

// These codes share one text. A lone leaf with an unknown issuer typically raises two of them, for
// the missing issuer and for the unverified signature.
bool IsUnknownAuthority(int error) {
  switch (error) {
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_CERT_UNTRUSTED:
    case X509_V_ERR_CERT_SIGNATURE_FAILURE:
      return true;
    default:
      return false;
  }
}

std::string ValidityText(const Problem& problem) {
  std::string now = support::FormatRfc3339Local(support::Now());
  bool early =
      problem.error == X509_V_ERR_CERT_NOT_YET_VALID || problem.error == X509_V_ERR_ERROR_IN_CERT_NOT_BEFORE_FIELD;
  // The bound quoted is the one that was broken: notBefore for a certificate used too early, else
  // notAfter. Without a certificate or a readable time it shows as "?".
  auto bound = problem.cert ? Asn1TimeToTimestamp(early ? X509_get0_notBefore(problem.cert.get())
                                                        : X509_get0_notAfter(problem.cert.get()))
                            : std::nullopt;
  std::string boundText = bound ? support::FormatRfc3339Utc(*bound) : "?";
  return "x509: certificate has expired or is not yet valid: current time " + now +
         (early ? " is before " : " is after ") + boundText;
}

// Gives the first match in the order reported. The pointer reaches into the vector, so the vector
// must not grow while it is in use.
const Problem* Find(const std::vector<Problem>& problems, bool (*matches)(const Problem&)) {
  for (const auto& problem : problems)
    if (matches(problem)) return &problem;
  return nullptr;
}

}  // namespace

void ChainVerifier::Install(SSL_CTX* ctx) {
  // Without SSL_VERIFY_PEER a client handshake would carry on after Verify returns 0.
  SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
  SSL_CTX_set_cert_verify_callback(ctx, &ChainVerifier::Verify, this);
}

int ChainVerifier::Verify(X509_STORE_CTX* store, void* arg) {
  auto* self = static_cast<ChainVerifier*>(arg);
  std::vector<Problem> problems;
  // The callback has no argument of its own, so the list travels as app data. It lives on this
  // stack frame, hence the reset to null once the check is done.
  X509_STORE_CTX_set_app_data(store, &problems);
  X509_STORE_CTX_set_verify_cb(store, CollectProblem);
  int verified = X509_verify_cert(store);
  X509_STORE_CTX_set_app_data(store, nullptr);
  X509* leaf = X509_STORE_CTX_get0_cert(store);
  if (verified < 0 || leaf == nullptr) {
    self->failure_ = "tls: failed to verify certificate: x509: certificate could not be verified";
    return 0;
  }

  std::string reason;
  int error = X509_V_OK;
  std::optional<std::string> mismatch;
  // The order of these branches is the ranking. A leaf that is expired, misnamed and from an
  // unknown issuer is reported as expired; an expired intermediate is named only if the host name
  // fits and the authority is known.
  if (const Problem* p = Find(problems, [](const Problem& p) { return p.depth == 0 && IsValidityError(p.error); })) {
    reason = ValidityText(*p);
    error = p->error;
  } else if ((mismatch = HostnameMismatch(leaf, self->host_))) {
    reason = *mismatch;
    error = X509_V_ERR_HOSTNAME_MISMATCH;
  } else if (const Problem* p = Find(problems, [](const Problem& p) { return IsUnknownAuthority(p.error); })) {
    reason = "x509: certificate signed by unknown authority";
    error = p->error;
  } else if (const Problem* p = Find(problems, [](const Problem& p) { return IsValidityError(p.error); })) {
    reason = ValidityText(*p);
    error = p->error;
  } else if (!problems.empty()) {
    reason = std::string("x509: ") + X509_verify_cert_error_string(problems.front().error);
    error = problems.front().error;
  } else {
    self->failure_.clear();
    return 1;
  }
  self->failure_ = "tls: failed to verify certificate: " + reason;
  // OpenSSL derives its verify result and the alert to the server from this code, so it must match
  // the reason chosen, not the last problem seen.
  X509_STORE_CTX_set_error(store, error);
  return 0;
}

}  // namespace probe
