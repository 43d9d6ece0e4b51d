/*
 * Ties C handles to unique_ptr through one deleter template, so that a handle is freed when its
 * owner goes out of scope. Append is the exception that moves ownership by hand, since libcurl
 * returns the list head anew.
 */
#pragma once
// Move-only owners for the libcurl and OpenSSL handles; each frees its handle exactly once.
#include <curl/curl.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <string>

namespace net {

// Takes the free function as a template argument, so the deleter holds no state.
template <auto Free>
struct FreeWith {
  template <typename T>
  void operator()(T* handle) const {
    // Any result of the free function is dropped, which lets functions returning a status, such as
    // BIO_free, fit as well.
    Free(handle);
  }
};

using CurlEasy = std::unique_ptr<CURL, FreeWith<curl_easy_cleanup>>;
using CurlMulti = std::unique_ptr<CURLM, FreeWith<curl_multi_cleanup>>;
using CurlList = std::unique_ptr<curl_slist, FreeWith<curl_slist_free_all>>;
using CurlUrlPtr = std::unique_ptr<CURLU, FreeWith<curl_url_cleanup>>;
using CurlString = std::unique_ptr<char, FreeWith<curl_free>>;

using SslCtxPtr = std::unique_ptr<SSL_CTX, FreeWith<SSL_CTX_free>>;
using SslPtr = std::unique_ptr<SSL, FreeWith<SSL_free>>;
using X509Ptr = std::unique_ptr<X509, FreeWith<X509_free>>;
using EvpPkeyPtr = std::unique_ptr<EVP_PKEY, FreeWith<EVP_PKEY_free>>;
using BioPtr = std::unique_ptr<BIO, FreeWith<BIO_free>>;
using Asn1TypePtr = std::unique_ptr<ASN1_TYPE, FreeWith<ASN1_TYPE_free>>;
using GeneralNamesPtr = std::unique_ptr<GENERAL_NAMES, FreeWith<GENERAL_NAMES_free>>;

// Appends to an owned list (libcurl copies each string).
inline void Append(CurlList& list, const std::string& entry) {
  // A null list starts a new one. On failure the result is null and the old list stays intact and
  // owned.
  curl_slist* grown = curl_slist_append(list.get(), entry.c_str());
  if (grown != nullptr) {
    (void)list.release();
    // For a non-empty list grown is the old head, so a reset without the release above would free
    // the list just extended.
    list.reset(grown);
  }
}

}  // namespace net
