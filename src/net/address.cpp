/*
 * Formats hosts, ports and socket addresses as text and recognises IP addresses. SocketEndpoints
 * asks the system for both ends of a socket and hands each to AddressText. That reads the
 * structure by address family and joins the result through JoinHostPort.
 */
#include "net/address.h"

#include <arpa/inet.h>
#include <netinet/in.h>

namespace net {

std::string JoinHostPort(std::string_view host, std::string_view port) {
  std::string out;
  // A colon marks an IPv6 address, which needs brackets to keep the port apart: "::1" and "6443"
  // give "[::1]:6443". The host must come without brackets.
  if (host.find(':') != std::string_view::npos) {
    out += '[';
    out += host;
    out += ']';
  } else {
    out += host;
  }
  out += ':';
  out += port;
  return out;
}

std::string JoinHostPort(std::string_view host, long port) { return JoinHostPort(host, std::to_string(port)); }

bool IsIpAddress(const std::string& text) {
  // 16 bytes hold an IPv6 address, the larger of the two.
  unsigned char bytes[16];
  return inet_pton(AF_INET, text.c_str(), bytes) == 1 || inet_pton(AF_INET6, text.c_str(), bytes) == 1;
}

std::string AddressText(const sockaddr* address) {
  char ip[INET6_ADDRSTRLEN] = {};
  if (address->sa_family == AF_INET) {
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(address);
    inet_ntop(AF_INET, &v4->sin_addr, ip, sizeof ip);
    return JoinHostPort(ip, ntohs(v4->sin_port));
  }
  if (address->sa_family == AF_INET6) {
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(address);
    inet_ntop(AF_INET6, &v6->sin6_addr, ip, sizeof ip);
    return JoinHostPort(ip, ntohs(v6->sin6_port));
  }
  // Any other family, such as a Unix socket.
  return "?";
}

Endpoints SocketEndpoints(int fd) {
  sockaddr_storage local{}, remote{};
  socklen_t localSize = sizeof local, remoteSize = sizeof remote;
  Endpoints endpoints;
  // Each end is filled in only if its call succeeds; getpeername fails on an unconnected socket.
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localSize) == 0)
    endpoints.local = AddressText(reinterpret_cast<sockaddr*>(&local));
  if (getpeername(fd, reinterpret_cast<sockaddr*>(&remote), &remoteSize) == 0)
    endpoints.remote = AddressText(reinterpret_cast<sockaddr*>(&remote));
  return endpoints;
}

}  // namespace net
