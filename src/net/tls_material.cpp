/*
 * Checks PEM text for roots, CA files and client key pairs, and returns the first problem as text
 * or nothing when the material is usable. Each check walks the blocks with a PemReader and hands
 * the decoded bytes to the DER parsers, whose results are dropped once the answer is known. The
 * three checks differ in what they tolerate: one good root is enough, a CA file must have no bad
 * certificate, and a key pair uses the first certificate and the first private key. OpenSSL's
 * per-thread error queue is cleared along the way, so failed parses leave nothing for later TLS
 * calls to find.
 */
#include "net/tls_material.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <vector>

#include "net/handles.h"
#include "support/go_quote.h"

namespace net {
namespace {

constexpr const char* kMalformedCertificate = "x509: malformed certificate";

struct PemBlock {
  std::string type;
  // Set for blocks with header lines between the BEGIN line and the data, such as "Proc-Type".
  bool hasHeaders = false;
  std::string der;
};

// Walks the PEM blocks of a text the way Go's pem.Decode loop does: Next() returns
// nothing once no further block can be read, and Rest() tells whether bytes were left.
class PemReader {
 public:
  // The BIO reads the caller's memory without copying it, so text must outlive the reader.
  explicit PemReader(std::string_view text) : bio_(BIO_new_mem_buf(text.data(), static_cast<int>(text.size()))) {}
  ~PemReader() { ERR_clear_error(); }

  std::optional<PemBlock> Next() {
    char* name = nullptr;
    char* header = nullptr;
    unsigned char* data = nullptr;
    long length = 0;
    // Reaching the end and meeting a damaged block both fail here, so Next() alone cannot tell
    // them apart.
    if (!bio_ || PEM_read_bio(bio_.get(), &name, &header, &data, &length) != 1) {
      ERR_clear_error();
      return std::nullopt;
    }
    // Copies the data with its explicit length, since DER may contain zero bytes; the three
    // OpenSSL buffers can then be freed.
    PemBlock block{name, header != nullptr && *header != '\0',
                   std::string(reinterpret_cast<char*>(data), static_cast<size_t>(length))};
    OPENSSL_free(name);
    OPENSSL_free(header);
    OPENSSL_free(data);
    return block;
  }

  // Counts unread bytes of whatever kind, so even a blank line after the last block is a rest.
  bool HasRest() const { return bio_ && BIO_pending(bio_.get()) > 0; }

 private:
  net::BioPtr bio_;
};

net::X509Ptr ParseCertificate(const std::string& der) {
  const auto* p = reinterpret_cast<const unsigned char*>(der.data());
  X509* cert = d2i_X509(nullptr, &p, static_cast<long>(der.size()));
  // d2i_X509 moves p past what it consumed. Stopping short of the end means extra bytes after the
  // certificate, and that is refused too.
  if (cert == nullptr || p != reinterpret_cast<const unsigned char*>(der.data()) + der.size()) {
    ERR_clear_error();
    X509_free(cert);
    return nullptr;
  }
  return net::X509Ptr(cert);
}

net::EvpPkeyPtr ParsePrivateKey(const std::string& der) {
  const auto* p = reinterpret_cast<const unsigned char*>(der.data());
  // Works out the key format by trial, which can leave errors queued even on success, hence the
  // clearing on both outcomes.
  EVP_PKEY* key = d2i_AutoPrivateKey(nullptr, &p, static_cast<long>(der.size()));
  ERR_clear_error();
  return net::EvpPkeyPtr(key);
}

bool IsCertificateBlock(const PemBlock& block) { return block.type == "CERTIFICATE" && !block.hasHeaders; }

// The space before the suffix matters: "RSA PRIVATE KEY" passes, "MYPRIVATE KEY" does not.
bool IsPrivateKeyType(const std::string& type) { return type == "PRIVATE KEY" || type.ends_with(" PRIVATE KEY"); }

// The key algorithms Go's TLS stack knows; others are refused.
bool IsKnownKeyType(int type) { return type == EVP_PKEY_RSA || type == EVP_PKEY_EC || type == EVP_PKEY_ED25519; }

}  // namespace

std::optional<std::string> RootCertificatesProblem(std::string_view pem) {
  {
    PemReader reader(pem);
    // A first pass looks for one usable certificate, so bad blocks before or after it do no harm.
    while (auto block = reader.Next())
      if (IsCertificateBlock(*block) && ParseCertificate(block->der)) return std::nullopt;
  }
  // With no usable certificate found, a fresh reader starts again from the beginning to find the
  // reason. Empty input skips the loop and gets the last text.
  PemReader reader(pem);
  while (reader.HasRest()) {
    auto block = reader.Next();
    // Bytes remain but no block could be read from them, which separates damaged text from input
    // that simply ended.
    if (!block) return "unable to parse bytes as PEM block";
    if (IsCertificateBlock(*block) && !ParseCertificate(block->der))
      return std::string("failed to parse certificate: ") + kMalformedCertificate;
  }
  return "no valid certificate authority data seen";
}

std::optional<std::string> CertificateFileProblem(std::string_view pem) {
  bool found = false;
  PemReader reader(pem);
  while (auto block = reader.Next()) {
    // Other block types, and certificates with headers, are passed over without counting as found.
    if (!IsCertificateBlock(*block)) continue;
    if (!ParseCertificate(block->der)) return kMalformedCertificate;
    found = true;
  }
  if (!found) return "data does not contain any valid RSA or ECDSA certificates";
  return std::nullopt;
}

std::optional<std::string> KeyPairProblem(std::string_view certPem, std::string_view keyPem) {
  std::string leafDer;
  std::vector<std::string> skipped;
  PemReader certs(certPem);
  while (auto block = certs.Next()) {
    // Only the type is tested here, so a certificate block with headers is accepted, unlike in the
    // checks above.
    if (block->type != "CERTIFICATE") {
      skipped.push_back(block->type);
    } else if (leafDer.empty()) {
      // The first certificate is the leaf; later ones are neither kept nor parsed.
      leafDer = std::move(block->der);
    }
  }
  if (leafDer.empty()) {
    if (skipped.empty()) return "tls: failed to find any PEM data in certificate input";
    if (skipped.size() == 1 && skipped[0].ends_with("PRIVATE KEY"))
      return "tls: failed to find certificate PEM data in certificate input, but did find a private key; PEM inputs "
             "may have been switched";
    return "tls: failed to find \"CERTIFICATE\" PEM block in certificate input after skipping PEM blocks of the "
           "following types: " +
           support::GoList(skipped);
  }

  // The list is reused for the key input, so the types skipped in the certificate input must go
  // first.
  skipped.clear();
  std::optional<PemBlock> keyBlock;
  PemReader keys(keyPem);
  while ((keyBlock = keys.Next()) && !IsPrivateKeyType(keyBlock->type)) skipped.push_back(keyBlock->type);
  if (!keyBlock) {
    if (skipped.empty()) return "tls: failed to find any PEM data in key input";
    if (skipped.size() == 1 && skipped[0] == "CERTIFICATE")
      return "tls: found a certificate rather than a key in the PEM for the private key";
    return "tls: failed to find PEM block with type ending in \"PRIVATE KEY\" in key input after skipping PEM blocks "
           "of the following types: " +
           support::GoList(skipped);
  }

  // Parsing waits until both inputs have shown a suitable block, so a missing key is reported
  // before a malformed certificate.
  net::X509Ptr leaf = ParseCertificate(leafDer);
  if (!leaf) return kMalformedCertificate;
  net::EvpPkeyPtr key = ParsePrivateKey(keyBlock->der);
  if (!key) return "tls: failed to parse private key";
  if (!IsKnownKeyType(EVP_PKEY_get_base_id(key.get()))) return "tls: found unknown private key type in PKCS#8 wrapping";
  // The public key belongs to leaf and must not be freed here.
  EVP_PKEY* publicKey = X509_get0_pubkey(leaf.get());
  ERR_clear_error();
  if (publicKey == nullptr || !IsKnownKeyType(EVP_PKEY_get_base_id(publicKey)))
    return "tls: unknown public key algorithm";
  // Keys of different types would also fail the comparison below; testing first gives them a text
  // of their own.
  if (EVP_PKEY_get_base_id(publicKey) != EVP_PKEY_get_base_id(key.get()))
    return "tls: private key type does not match public key type";
  // EVP_PKEY_eq has negative results as well as 0, so only 1 counts as a match.
  bool match = EVP_PKEY_eq(publicKey, key.get()) == 1;
  ERR_clear_error();
  if (!match) return "tls: private key does not match public key";
  return std::nullopt;
}

}  // namespace net
