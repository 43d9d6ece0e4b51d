#pragma once
// The file-system queries answered by the local disk.
#include <chrono>
#include <optional>

#include "support/file_system.h"

namespace support {

class DiskFileSystem : public FileSystem {
 public:
  // ReadWholeFile reads a pipe or device (a FIFO, <(cat config)) for at most streamWait and
  // 64 MiB, so that one nobody writes to never hangs the run.
  // Stat and StatFileSystem wait at most mountWait for their answer where it is set (for
  // paths on mounts that may hang); they give kNoAnswer then.
  explicit DiskFileSystem(std::chrono::milliseconds streamWait = std::chrono::seconds(10),
                          std::optional<std::chrono::milliseconds> mountWait = std::nullopt)
      : streamWait_(streamWait), mountWait_(mountWait) {}

  std::vector<DirectoryEntry> ListDirectory(const std::string& path) const override;
  PathStatus Stat(const std::string& path) const override;
  std::optional<std::string> ReadRegularFile(const std::string& path) const override;
  std::string ReadWholeFile(const std::string& path) const override;
  int StatFileSystem(const std::string& path, FileSystemStats& stats) const override;

 private:
  std::chrono::milliseconds streamWait_;
  std::optional<std::chrono::milliseconds> mountWait_;
};

}  // namespace support
