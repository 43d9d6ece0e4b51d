/*
 * Hooks into OpenSSL to record on a shared TlsObservation when a handshake starts and completes,
 * and why verification failed. ObserveTls, called by libcurl with a new SSL context, attaches the
 * observation to that context and installs the callbacks. During the handshake these find it again
 * through the connection's context. OnVerify can turn an accepted chain into a refusal because of
 * the name, but never the reverse.
 */
#include "net/tls_observer.h"

#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

#include <memory>
#include <vector>

#include "net/certificate_error.h"
#include "support/timestamp.h"

namespace net {
namespace {

using Holder = std::shared_ptr<TlsObservation>;

// Runs when a context is freed and drops that context's share of the observation. A context that
// never had one passes null, which delete ignores.
void FreeHolder(void*, void* pointer, CRYPTO_EX_DATA*, int, long, void*) { delete static_cast<Holder*>(pointer); }

int HolderIndex() {
  // The static registers the slot once per process; storing and reading must use the same index.
  static const int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, FreeHolder);
  return index;
}

TlsObservation* ObservationOf(const SSL* ssl) {
  auto* holder = static_cast<Holder*>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), HolderIndex()));
  return holder != nullptr ? holder->get() : nullptr;
}

void OnInfo(const SSL* ssl, int where, int) {
  // where is a bit mask and the callback also fires for other handshake steps, so only this bit is
  // tested.
  if ((where & SSL_CB_HANDSHAKE_DONE) == 0) return;
  if (TlsObservation* observation = ObservationOf(ssl)) observation->handshakeDone = true;
}

// What Go would try as the issuer of a certificate: the trusted certificates, then the ones the
// server sent.
std::vector<X509*> CandidateIssuers(X509_STORE_CTX* store) {
  std::vector<X509*> candidates;
  X509_STORE* trusted = X509_STORE_CTX_get0_store(store);
  // Lookups may add to a shared store meanwhile; nothing is ever taken out of it.
  X509_STORE_lock(trusted);
  STACK_OF(X509_OBJECT)* objects = X509_STORE_get0_objects(trusted);
  for (int i = 0; i < sk_X509_OBJECT_num(objects); ++i)
    if (X509* cert = X509_OBJECT_get0_X509(sk_X509_OBJECT_value(objects, i))) candidates.push_back(cert);
  X509_STORE_unlock(trusted);
  STACK_OF(X509)* sent = X509_STORE_CTX_get0_untrusted(store);
  for (int i = 0; i < sk_X509_num(sent); ++i) candidates.push_back(sk_X509_value(sent, i));
  return candidates;
}

// Keeps OpenSSL's verdict on the chain, adds Go's host name rule (no common name), and notes
// the first failure in Go's words.
int OnVerify(int preverified, X509_STORE_CTX* store) {
  auto* ssl = static_cast<SSL*>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
  TlsObservation* observation = ssl != nullptr ? ObservationOf(ssl) : nullptr;
  if (observation == nullptr) return preverified;
  X509* leaf = X509_STORE_CTX_get0_cert(store);
  if (!preverified) {
    // Keeps the first failure if the callback runs again.
    if (!observation->verifyError)
      observation->verifyError =
          CertificateError(leaf, X509_STORE_CTX_get_error(store), X509_STORE_CTX_get_current_cert(store),
                           observation->verifyName, support::Now(), CandidateIssuers(store));
    return 0;
  }
  // Depth 0 is the leaf, the only certificate whose names matter.
  if (X509_STORE_CTX_get_error_depth(store) == 0) {
    if (auto mismatch = HostnameMismatch(leaf, observation->verifyName)) {
      if (!observation->verifyError) observation->verifyError = *mismatch;
      // Returning 0 stops the handshake but gives no reason, so the error is set for whoever reads
      // the verify result.
      X509_STORE_CTX_set_error(store, X509_V_ERR_HOSTNAME_MISMATCH);
      return 0;
    }
  }
  return 1;
}

}  // namespace

CURLcode ObserveTls(CURL*, void* sslContext, void* observation) {
  auto* context = static_cast<SSL_CTX*>(sslContext);
  const Holder& holder = *static_cast<Holder*>(observation);
  holder->handshakeStarted = std::chrono::steady_clock::now();
  // The context gets its own shared_ptr, so the observation stays alive as long as the context,
  // even if the caller lets go earlier.
  SSL_CTX_set_ex_data(context, HolderIndex(), new Holder(holder));
  SSL_CTX_set_info_callback(context, OnInfo);
  // Passes the current mode back in, so only the callback changes. Without verifyPeer no callback
  // is installed and the name check does not run.
  if (holder->verifyPeer) SSL_CTX_set_verify(context, SSL_CTX_get_verify_mode(context), OnVerify);
  return CURLE_OK;
}

namespace {

CURLcode TrustSystemRootsAndObserveTls(CURL* curl, void* sslContext, void* observation) {
  // Loads OpenSSL's default trust locations into this context before the handshake can need them.
  SSL_CTX_set_default_verify_paths(static_cast<SSL_CTX*>(sslContext));
  return ObserveTls(curl, sslContext, observation);
}

}  // namespace

// Call this before the transfer, and set CURLOPT_SSL_CTX_DATA to a shared_ptr<TlsObservation> that
// is still there when libcurl runs the callback, because ObserveTls dereferences it.
void UseSystemRootsAndObserveTls(CURL* handle) {
  // Clears libcurl's own CA file and directory settings, leaving the trust locations to the
  // callback.
  curl_easy_setopt(handle, CURLOPT_CAINFO, nullptr);
  curl_easy_setopt(handle, CURLOPT_CAPATH, nullptr);
  curl_easy_setopt(handle, CURLOPT_SSL_CTX_FUNCTION, TrustSystemRootsAndObserveTls);
}

}  // namespace net
