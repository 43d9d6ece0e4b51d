#pragma once
// What a libcurl transfer went through, so that its failure can be worded as Go's net and
// net/http packages word theirs ("dial tcp 127.0.0.1:443: connect: connection refused").
#include <curl/curl.h>

#include <string>

namespace probe {

class TransferTrace {
 public:
  TransferTrace() = default;
  TransferTrace(const TransferTrace&) = delete;
  TransferTrace& operator=(const TransferTrace&) = delete;

  // Hooks the trace into curl's transfers; the trace must outlive them.
  void Install(CURL* curl);
  // Forgets the previous transfer.
  void Reset();

  // The cause of a failed transfer to host. verifyFailure is the chain verifier's text
  // (empty when it did not reject the server).
  std::string Cause(CURL* curl, CURLcode code, const std::string& host, const std::string& verifyFailure) const;

 private:
  static curl_socket_t OpenSocket(void* self, curlsocktype purpose, curl_sockaddr* address);

  char errorBuffer_[CURL_ERROR_SIZE] = {};
  std::string firstAddress_;  // "ip:port" of the first connection attempt
};

}  // namespace probe
