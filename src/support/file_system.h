#pragma once
// Read-only queries of the local file system. Failures come back as errno values or as
// nothing, so that callers decide whether a failure is a finding or simply a gap; only
// ReadWholeFile throws, for files that must be read.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace support {

struct DirectoryEntry {
  std::string name;
  bool isDirectory = false;  // judged without following a symbolic link
};

// The entries of path other than "." and "..", sorted by name in byte order; empty when
// the directory cannot be opened or read in full.
std::vector<DirectoryEntry> ListDirectory(const std::string& path);

// stat(2) following symbolic links: 0 when it succeeds, otherwise the errno.
int StatPath(const std::string& path);

// The whole content of the file at path, following symbolic links; nothing when it cannot
// be read or is no regular file (a FIFO or device would block or never end).
std::optional<std::string> ReadRegularFile(const std::string& path);

// The whole content of the file at path; throws support::Error("open <path>: ..." or
// "read <path>: ...", in Go's words). A pipe or device (a FIFO, <(cat config)) is read
// for at most streamWait and 64 MiB, so that one nobody writes to never hangs the run.
std::string ReadWholeFile(const std::string& path, std::chrono::milliseconds streamWait = std::chrono::seconds(10));

// What statfs(2) reports, under the field names Go gives it.
struct FileSystemStats {
  int64_t Type = 0;
  int64_t Bsize = 0;
  uint64_t Blocks = 0;
  uint64_t Bfree = 0;
  uint64_t Bavail = 0;
  uint64_t Files = 0;
  uint64_t Ffree = 0;
  int32_t Fsid[2] = {0, 0};
  int64_t Namelen = 0;
  int64_t Frsize = 0;
  int64_t Flags = 0;
  int64_t Spare[4] = {0, 0, 0, 0};
};

// statfs(2) on path into stats: 0 when it succeeds, otherwise the errno.
int StatFileSystem(const std::string& path, FileSystemStats& stats);

}  // namespace support
