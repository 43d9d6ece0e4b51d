#pragma once
// Mounts of a test's own, invisible to the machine: the test process moves into a private
// mount namespace, and the programs it starts inherit it. Needs root (CAP_SYS_ADMIN).
#include <cstdint>
#include <string>

namespace e2e {

// Moves the calling thread (and every process it starts afterwards) into a private mount
// namespace, once per process; returns false, with the reason in why, where it may not.
bool EnterPrivateMountNamespace(std::string& why);

// A fresh tmpfs at path (an existing directory) with a fixed size and inode count, so
// statfs reports exact figures; inodes 0 leaves the count unlimited, reported as 0 inodes.
void MountTmpfs(const std::string& path, uint64_t sizeBytes, uint64_t inodes);

// A ramfs at path: statfs reports no blocks and no inodes at all.
void MountRamfs(const std::string& path);

// Detaches everything mounted at or below path.
void Unmount(const std::string& path);

}  // namespace e2e
