#pragma once
// Network addresses in the text forms Go's net package gives them.
#include <sys/socket.h>

#include <string>
#include <string_view>

namespace net {

// "host:port", with brackets around an IPv6 address.
std::string JoinHostPort(std::string_view host, std::string_view port);
std::string JoinHostPort(std::string_view host, long port);

// Whether text is an IPv4 or IPv6 address rather than a name.
bool IsIpAddress(const std::string& text);

// "ip:port" of an IPv4 or IPv6 socket address.
std::string AddressText(const sockaddr* address);

// Local and remote address of a connected socket, "ip:port" each; empty when unknown.
struct Endpoints {
  std::string local;
  std::string remote;
};
Endpoints SocketEndpoints(int fd);

}  // namespace net
