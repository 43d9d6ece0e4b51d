/*
 * Answers directory, path, file and mount queries with direct system calls. Two small owner
 * classes hold the open handles, so that the early returns and the throws release them. Failures
 * come back as an empty list, as nothing or as an errno, while ReadWholeFile turns them into an
 * Error. Both file readers share one read loop and differ in what they accept and how they report.
 */
#include "support/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "support/error.h"
#include "support/os_error.h"

namespace support {
namespace {

// A path with an embedded NUL byte would be cut short by the C interface and name
// another file; the system call would refuse it, so refuse it the same way.
bool HasNul(const std::string& path) { return path.find('\0') != std::string::npos; }

class Directory {
 public:
  explicit Directory(const std::string& path) : dir_(HasNul(path) ? nullptr : opendir(path.c_str())) {}
  ~Directory() {
    if (dir_ != nullptr) closedir(dir_);
  }
  // A copy would close the same handle a second time.
  Directory(const Directory&) = delete;
  Directory& operator=(const Directory&) = delete;
  DIR* get() const { return dir_; }

 private:
  DIR* dir_;
};

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) close(fd_);  // a failure on closing a file only read changes nothing
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// Reads fd to its end into out: 0, or the errno of the read that failed.
int ReadToEnd(int fd, std::string& out) {
  char buffer[16384];
  while (true) {
    ssize_t got = read(fd, buffer, sizeof buffer);
    if (got == 0) return 0;
    if (got < 0) {
      // A signal arrived before any data was read; nothing is lost, so the read is simply
      // repeated.
      if (errno == EINTR) continue;
      return errno;
    }
    out.append(buffer, static_cast<size_t>(got));
  }
}

bool EntryIsDirectory(DIR* dir, const dirent* entry) {
  if (entry->d_type != DT_UNKNOWN) return entry->d_type == DT_DIR;
  // Some file systems leave the type out of the listing.
  struct stat st {};
  // Not following links keeps this in step with d_type, where a link to a directory is DT_LNK and
  // so no directory. An entry that vanished since it was listed counts as no directory too.
  if (fstatat(dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  return S_ISDIR(st.st_mode);
}

}  // namespace

std::vector<DirectoryEntry> ListDirectory(const std::string& path) {
  Directory dir(path);
  if (dir.get() == nullptr) return {};
  std::vector<DirectoryEntry> entries;
  while (true) {
    // readdir returns null both at the end and on failure, and only errno tells them apart. It is
    // cleared in each round because the calls made for the previous entry may have set it.
    errno = 0;
    const dirent* entry = readdir(dir.get());
    if (entry == nullptr) {
      // The entries gathered so far are dropped, so a caller never takes a partial listing for a
      // whole one.
      if (errno != 0) return {};
      break;
    }
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    entries.push_back({entry->d_name, EntryIsDirectory(dir.get(), entry)});
  }
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  return entries;
}

int StatPath(const std::string& path) {
  if (HasNul(path)) return EINVAL;
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? 0 : errno;
}

std::optional<std::string> ReadRegularFile(const std::string& path) {
  if (HasNul(path)) return std::nullopt;
  // O_NONBLOCK lets the open of a FIFO without a writer return at once, so that the type check
  // below can reject it; O_NOCTTY keeps a terminal from becoming the controlling one.
  FileDescriptor fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (fd.get() < 0) return std::nullopt;
  struct stat st {};
  // Asking the open descriptor rather than the path ensures that the file checked is the file
  // read, even if the path is replaced meanwhile.
  if (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  std::string content;
  // The size is only a hint: files under /proc report 0 yet have content, and the loop reads to
  // the actual end.
  content.reserve(static_cast<size_t>(st.st_size));
  if (ReadToEnd(fd.get(), content) != 0) return std::nullopt;
  return content;
}

std::string ReadWholeFile(const std::string& path) {
  FileDescriptor fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) throw Error(PathErrorText("open", path, errno));
  std::string data;
  if (int error = ReadToEnd(fd.get(), data)) throw Error(PathErrorText("read", path, error));
  return data;
}

int StatFileSystem(const std::string& path, FileSystemStats& stats) {
  if (HasNul(path)) return EINVAL;
  struct statfs raw {};
  // On failure stats keeps whatever the caller had in it.
  if (statfs(path.c_str(), &raw) != 0) return errno;
  stats.Type = static_cast<int64_t>(raw.f_type);
  stats.Bsize = static_cast<int64_t>(raw.f_bsize);
  stats.Blocks = raw.f_blocks;
  stats.Bfree = raw.f_bfree;
  stats.Bavail = raw.f_bavail;
  stats.Files = raw.f_files;
  stats.Ffree = raw.f_ffree;
  std::memcpy(stats.Fsid, &raw.f_fsid, sizeof stats.Fsid);
  stats.Namelen = static_cast<int64_t>(raw.f_namelen);
  stats.Frsize = static_cast<int64_t>(raw.f_frsize);
  stats.Flags = static_cast<int64_t>(raw.f_flags);
  for (int i = 0; i < 4; ++i) stats.Spare[i] = static_cast<int64_t>(raw.f_spare[i]);
  return 0;
}

}  // namespace support
