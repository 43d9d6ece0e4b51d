/*
 * Moves the calling process into new network and mount namespaces and back again. The constructor
 * opens the original namespaces first, then enters the new ones, binds the files and brings
 * loopback up. The first step that fails leaves its message in error_, which is what ok() looks
 * at.
 */
#include "private_network.h"

#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace e2e {
namespace {

std::string Failure(const std::string& what) { return what + ": " + std::strerror(errno); }

bool LoopbackUp(std::string& error) {
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    error = Failure("socket");
    return false;
  }
  // The present flags are fetched first so that setting IFF_UP keeps the others.
  ifreq request{};
  std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
  bool ok = ioctl(fd, SIOCGIFFLAGS, &request) == 0;
  request.ifr_flags |= IFF_UP;
  ok = ok && ioctl(fd, SIOCSIFFLAGS, &request) == 0;
  // Reads errno, so it has to run before close() can change it.
  if (!ok) error = Failure("bringing lo up");
  close(fd);
  return ok;
}

}  // namespace

PrivateNetwork::PrivateNetwork(const std::vector<std::pair<std::string, std::string>>& mounts) {
  originalNet_ = open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
  originalMnt_ = open("/proc/self/ns/mnt", O_RDONLY | O_CLOEXEC);
  if (originalNet_ < 0 || originalMnt_ < 0) {
    error_ = Failure("opening /proc/self/ns");
    return;
  }
  if (unshare(CLONE_NEWNET | CLONE_NEWNS) != 0) {
    error_ = Failure("unshare (needs root)");
    return;
  }
  // Set before the mounts are tried, so the destructor also leads back after a failure further
  // down.
  entered_ = true;
  // A new mount namespace can still share propagation with the old one; without this the bind
  // mounts below could show up on the host.
  if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    error_ = Failure("making mounts private");
    return;
  }
  for (const auto& [file, target] : mounts) {
    if (mount(file.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0) {
      error_ = Failure("bind-mounting " + file + " over " + target);
      return;
    }
  }
  LoopbackUp(error_);
}

PrivateNetwork::~PrivateNetwork() {
  // The namespaces die with their last process; the mounts made here die with them.
  if (entered_) {
    setns(originalMnt_, CLONE_NEWNS);
    setns(originalNet_, CLONE_NEWNET);
  }
  if (originalNet_ >= 0) close(originalNet_);
  if (originalMnt_ >= 0) close(originalMnt_);
}

}  // namespace e2e
