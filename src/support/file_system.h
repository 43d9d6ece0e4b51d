#pragma once
// The read-only file-system queries the program makes, behind one small interface so that
// unit tests can answer them from memory (DiskFileSystem asks the real one). Failures come
// back as errno values or as nothing, so that callers decide whether a failure is a finding
// or simply a gap; only ReadWholeFile throws, for files that must be read.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace support {

struct DirectoryEntry {
  std::string name;
  bool isDirectory = false;  // judged without following a symbolic link
};

// What stat(2) tells, following symbolic links.
struct PathStatus {
  int error = 0;  // 0 when the path can be examined, otherwise the errno (or kNoAnswer)
  bool isDirectory = false;
};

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

// The errno-like result of a stat or statfs that gave no answer within its time limit, as a
// hung network or FUSE mount does; never a real errno.
constexpr int kNoAnswer = -1;

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // The entries of path other than "." and "..", sorted by name in byte order; empty when
  // the directory cannot be opened or read in full.
  virtual std::vector<DirectoryEntry> ListDirectory(const std::string& path) const = 0;

  virtual PathStatus Stat(const std::string& path) const = 0;

  // The whole content of the file at path, following symbolic links; nothing when it cannot
  // be read or is no regular file (a FIFO or device would block or never end).
  virtual std::optional<std::string> ReadRegularFile(const std::string& path) const = 0;

  // The whole content of the file at path; throws support::Error("open <path>: ..." or
  // "read <path>: ...", in Go's words).
  virtual std::string ReadWholeFile(const std::string& path) const = 0;

  // statfs(2) on path into stats: 0 when it succeeds, otherwise the errno (or kNoAnswer).
  virtual int StatFileSystem(const std::string& path, FileSystemStats& stats) const = 0;
};

}  // namespace support
