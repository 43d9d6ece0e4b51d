#include "probe/transfer_trace.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "probe/failure_text.h"

namespace probe {
namespace {

std::string InfoString(CURL* curl, CURLINFO info) {
  char* value = nullptr;
  curl_easy_getinfo(curl, info, &value);
  return value ? value : "";
}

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

// OpenSSL's packed error code from a message such as "error:0A00010B:SSL routines::wrong version number".
unsigned long OpensslErrorIn(const char* message) {
  const char* at = std::strstr(message, "error:");
  if (at == nullptr) return 0;
  char* end = nullptr;
  unsigned long code = std::strtoul(at + 6, &end, 16);
  return end != nullptr && *end == ':' ? code : 0;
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
  if (trace->firstAddress_.empty()) {
    char ip[INET6_ADDRSTRLEN] = {};
    long port = 0;
    if (address->family == AF_INET) {
      const auto* v4 = reinterpret_cast<const sockaddr_in*>(&address->addr);
      inet_ntop(AF_INET, &v4->sin_addr, ip, sizeof ip);
      port = ntohs(v4->sin_port);
    } else if (address->family == AF_INET6) {
      const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&address->addr);
      inet_ntop(AF_INET6, &v6->sin6_addr, ip, sizeof ip);
      port = ntohs(v6->sin6_port);
    }
    trace->firstAddress_ = JoinHostPort(ip, port);
  }
  return socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

std::string TransferTrace::Cause(CURL* curl, CURLcode code, const std::string& host,
                                 const std::string& verifyFailure) const {
  if (!verifyFailure.empty()) return verifyFailure;
  bool connected = !InfoString(curl, CURLINFO_PRIMARY_IP).empty();
  Endpoints endpoints{JoinHostPort(InfoString(curl, CURLINFO_LOCAL_IP), InfoLong(curl, CURLINFO_LOCAL_PORT)),
                      JoinHostPort(InfoString(curl, CURLINFO_PRIMARY_IP), InfoLong(curl, CURLINFO_PRIMARY_PORT))};
  int osError = static_cast<int>(InfoLong(curl, CURLINFO_OS_ERRNO));
  std::string url = InfoString(curl, CURLINFO_EFFECTIVE_URL);
  bool https = Scheme(url) == "https";
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
      return "dial tcp: lookup " + host + ": no such host";
    case CURLE_COULDNT_CONNECT:
      return "dial tcp " + (firstAddress_.empty() ? host : firstAddress_) + ": connect: " + ErrnoText(osError);
    case CURLE_OPERATION_TIMEDOUT:
      if (firstAddress_.empty() && !connected) return "dial tcp: lookup " + host + ": i/o timeout";
      if (!connected) return "dial tcp " + firstAddress_ + ": i/o timeout";
      if (https && InfoOff(curl, CURLINFO_APPCONNECT_TIME_T) == 0) return "net/http: TLS handshake timeout";
      return "context deadline exceeded (Client.Timeout exceeded while awaiting headers)";
    case CURLE_UNSUPPORTED_PROTOCOL:
      return "unsupported protocol scheme \"" + Scheme(url) + "\"";
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
      if (unsigned long opensslError = OpensslErrorIn(errorBuffer_)) return HandshakeFailureText(opensslError, true);
      return ReadFailureText(endpoints, osError == ECONNRESET ? osError : 0);
    case CURLE_GOT_NOTHING:
      return "EOF";
    case CURLE_RECV_ERROR:
      return ReadFailureText(endpoints, osError);
    case CURLE_SEND_ERROR:
      return "write tcp " + endpoints.local + "->" + endpoints.remote + ": write: " + ErrnoText(osError);
    default:
      return errorBuffer_[0] ? errorBuffer_ : curl_easy_strerror(code);
  }
}

}  // namespace probe
