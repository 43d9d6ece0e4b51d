#pragma once
// A file tree held in memory that answers the file-system queries the way the disk does
// (symbolic links followed except where a listing judges an entry), for unit tests that must
// not depend on the disk, on root or on fixed paths such as the service account folder.
// Paths are absolute and written plainly: no "//", "." or "..".
#include <map>
#include <string>
#include <vector>

#include "support/file_system.h"

namespace testing_files {

class MemoryFileSystem : public support::FileSystem {
 public:
  // Each adds its path's missing parent folders, and replaces what was at the path.
  void AddFile(const std::string& path, const std::string& content);
  void AddDirectory(const std::string& path);
  void AddFifo(const std::string& path);  // no regular file: never read whole
  void AddLink(const std::string& path, const std::string& target);

  // Stat of path fails with error, whatever is there.
  void FailStat(const std::string& path, int error);
  // What statfs reports for path (zero figures unless set).
  void SetFileSystemStats(const std::string& path, const support::FileSystemStats& stats, int error = 0);

  // Every query so far in order, as "list <path>", "stat <path>", "read <path>" or "statfs <path>".
  const std::vector<std::string>& Asked() const { return asked_; }

  std::vector<support::DirectoryEntry> ListDirectory(const std::string& path) const override;
  support::PathStatus Stat(const std::string& path) const override;
  std::optional<std::string> ReadRegularFile(const std::string& path) const override;
  std::string ReadWholeFile(const std::string& path) const override;
  int StatFileSystem(const std::string& path, support::FileSystemStats& stats) const override;

 private:
  enum class Kind { File, Directory, Fifo, Link };
  struct Node {
    Kind kind = Kind::File;
    std::string content;  // a file's content, a link's target
  };
  struct Statfs {
    support::FileSystemStats stats;
    int error = 0;
  };

  void Put(const std::string& path, Node node);
  // The node path leads to with every link followed, or nullptr (with its resolved path).
  const Node* Resolve(const std::string& path, std::string* resolved = nullptr) const;

  std::map<std::string, Node> nodes_;
  std::map<std::string, int> statErrors_;
  std::map<std::string, Statfs> statfs_;
  mutable std::vector<std::string> asked_;
};

}  // namespace testing_files
