#include "mount_namespace.h"

#include <sched.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace e2e {

bool EnterPrivateMountNamespace(std::string& why) {
  static bool entered = false;
  static std::string failure;
  if (!entered && failure.empty()) {
    if (unshare(CLONE_NEWNS) != 0) {
      failure = std::string("unshare(CLONE_NEWNS): ") + std::strerror(errno) + " (run the tests as root)";
    } else if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      // Without this, mounts made here could propagate back to the machine's namespace.
      failure = std::string("making / private: ") + std::strerror(errno);
    } else {
      entered = true;
    }
  }
  why = failure;
  return entered;
}

void MountTmpfs(const std::string& path, uint64_t sizeBytes, uint64_t inodes) {
  std::string options = "size=" + std::to_string(sizeBytes) + ",nr_inodes=" + std::to_string(inodes);
  if (mount("orvasse-test", path.c_str(), "tmpfs", 0, options.c_str()) != 0)
    throw std::runtime_error("mounting tmpfs at " + path + ": " + std::strerror(errno));
}

void MountRamfs(const std::string& path) {
  if (mount("orvasse-test", path.c_str(), "ramfs", 0, nullptr) != 0)
    throw std::runtime_error("mounting ramfs at " + path + ": " + std::strerror(errno));
}

void Unmount(const std::string& path) {
  // A lazy detach takes the mounts below along; repeat for mounts stacked at path.
  while (umount2(path.c_str(), MNT_DETACH) == 0) {
  }
}

}  // namespace e2e
