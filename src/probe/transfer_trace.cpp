/*
 * Records what a libcurl transfer did and turns its failure into an error text. Install hooks the
 * error buffer and the socket callback into a handle, OpenSocket notes the first address tried,
 * and Cause combines both with what the handle reports. Reset belongs before each further transfer
 * on the same handle, and Cause must run before the next Reset.
 */
#include "probe/transfer_trace.h"

#include <sys/socket.h>

#include "net/address.h"
#include "net/tls_observer.h"
#include "net/transfer_failure.h"

namespace probe {
namespace {

std::string InfoString(CURL* curl, CURLINFO info) {
  char* value = nullptr;
  curl_easy_getinfo(curl, info, &value);
  return value ? value : "";
}

// curl_easy_getinfo is variadic and writes through the pointer unchecked, so the variable's type
// must match the info: long here, curl_off_t for the _T times.
long InfoLong(CURL* curl, CURLINFO info) {
  long value = 0;
  curl_easy_getinfo(curl, info, &value);
  return value;
}

curl_off_t InfoOff(CURL* curl, CURLINFO info) {
  curl_off_t value = 0;
  curl_easy_getinfo(curl, info, &value);
  return value;
}

std::string Scheme(const std::string& url) {
  auto colon = url.find(':');
  return colon == std::string::npos ? url : url.substr(0, colon);
}

}  // namespace

void TransferTrace::Install(CURL* curl) {
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer_);
  curl_easy_setopt(curl, CURLOPT_OPENSOCKETFUNCTION, &TransferTrace::OpenSocket);
  curl_easy_setopt(curl, CURLOPT_OPENSOCKETDATA, this);
}

void TransferTrace::Reset() {
  errorBuffer_[0] = '\0';
  firstAddress_.clear();
}

curl_socket_t TransferTrace::OpenSocket(void* self, curlsocktype, curl_sockaddr* address) {
  auto* trace = static_cast<TransferTrace*>(self);
  if (trace->firstAddress_.empty()) trace->firstAddress_ = net::AddressText(&address->addr);
  // A failed socket() returns -1, which libcurl takes as CURL_SOCKET_BAD.
  return socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

std::string TransferTrace::Cause(CURL* curl, CURLcode code, const std::string& host,
                                 const net::TlsObservation* tls) const {
  std::string remoteIp = InfoString(curl, CURLINFO_PRIMARY_IP);
  bool connected = !remoteIp.empty();
  std::string url = InfoString(curl, CURLINFO_EFFECTIVE_URL);
  if (code == CURLE_OPERATION_TIMEDOUT) {
    // No recorded address means no socket was asked for yet, so the time went into the lookup.
    if (!connected && firstAddress_.empty()) return "dial tcp: lookup " + host + ": i/o timeout";
    if (!connected) return "dial tcp " + firstAddress_ + ": i/o timeout";
    // The appconnect time stays 0 until the TLS handshake is complete.
    if (Scheme(url) == "https" && InfoOff(curl, CURLINFO_APPCONNECT_TIME_T) == 0)
      return "net/http: TLS handshake timeout";
    return "context deadline exceeded (Client.Timeout exceeded while awaiting headers)";
  }
  net::TransferFacts facts;
  facts.code = code;
  facts.osErrno = InfoLong(curl, CURLINFO_OS_ERRNO);
  facts.curlMessage = errorBuffer_;
  facts.host = host;
  facts.scheme = Scheme(url);
  // Without a connection the first address tried stands in; it is empty if the lookup failed.
  facts.remoteAddress = connected ? net::JoinHostPort(remoteIp, InfoLong(curl, CURLINFO_PRIMARY_PORT)) : firstAddress_;
  if (connected)
    facts.localAddress = net::JoinHostPort(InfoString(curl, CURLINFO_LOCAL_IP), InfoLong(curl, CURLINFO_LOCAL_PORT));
  if (tls) facts.verifyError = tls->verifyError;
  return net::DescribeTransferCause(facts).text;
}

}  // namespace probe
