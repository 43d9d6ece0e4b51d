#pragma once
// What a libcurl transfer went through, so that its failure can be worded as Go's net and
// net/http packages word theirs ("dial tcp 127.0.0.1:443: connect: connection refused").
#include <curl/curl.h>

#include <string>

namespace net {
struct TlsObservation;
}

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

  // The cause of a failed transfer to host, without the request in front. tls is what the
  // handshake's verification saw, if it ran; a time limit reached after connecting is the
  // HTTP exchange's.
  std::string Cause(CURL* curl, CURLcode code, const std::string& host, const net::TlsObservation* tls) const;

 private:
  static curl_socket_t OpenSocket(void* self, curlsocktype purpose, curl_sockaddr* address);

  char errorBuffer_[CURL_ERROR_SIZE] = {};
  std::string firstAddress_;  // "ip:port" of the first connection attempt
};

}  // namespace probe
