/*
 * Gives libcurl's easy handles, multi handles and string lists unique_ptr owners that call the
 * matching cleanup function.
 */
#pragma once
// Owners of libcurl handles.
#include <curl/curl.h>

#include <memory>
#include <string>

namespace kube {

struct CurlEasyDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct CurlMultiDeleter {
  void operator()(CURLM* handle) const { curl_multi_cleanup(handle); }
};
struct CurlListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

using CurlEasy = std::unique_ptr<CURL, CurlEasyDeleter>;
using CurlMulti = std::unique_ptr<CURLM, CurlMultiDeleter>;
using CurlList = std::unique_ptr<curl_slist, CurlListDeleter>;

// Appends to an owned list (libcurl copies each string).
inline void Append(CurlList& list, const std::string& entry) {
  curl_slist* grown = curl_slist_append(list.get(), entry.c_str());
  // On failure the old list is untouched and still owned. On success grown is usually the old
  // head, so it must be released first or reset would free it.
  if (grown != nullptr) {
    (void)list.release();
    list.reset(grown);
  }
}

}  // namespace kube
