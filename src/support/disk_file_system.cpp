#include "support/disk_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "support/child_call.h"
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
      if (errno == EINTR) continue;
      return errno;
    }
    out.append(buffer, static_cast<size_t>(got));
  }
}

// A device named as a file (/dev/zero) would otherwise fill memory.
constexpr size_t kStreamLimit = 64u << 20;

// Reads the non-blocking stream fd to its end into out within the bounds above; throws
// the error for path otherwise.
void ReadStreamToEnd(int fd, const std::string& path, std::chrono::milliseconds wait, std::string& out) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  char buffer[16384];
  while (true) {
    // Waiting before each read: a FIFO whose writer has not come yet reads as its end,
    // while poll waits for the writer.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd waiting{fd, POLLIN, 0};
    int ready = left.count() > 0 ? poll(&waiting, 1, static_cast<int>(left.count())) : 0;
    if (ready == 0) throw Error("read " + path + ": i/o timeout");
    if (ready < 0) {
      if (errno == EINTR) continue;
      throw Error(PathErrorText("read", path, errno));
    }
    ssize_t got = read(fd, buffer, sizeof buffer);
    if (got == 0) return;
    if (got > 0) {
      out.append(buffer, static_cast<size_t>(got));
      if (out.size() > kStreamLimit) throw Error("read " + path + ": more than 64 MiB");
    } else if (errno != EINTR && errno != EAGAIN) {
      throw Error(PathErrorText("read", path, errno));
    }
  }
}

bool EntryIsDirectory(DIR* dir, const dirent* entry) {
  if (entry->d_type != DT_UNKNOWN) return entry->d_type == DT_DIR;
  // Some file systems leave the type out of the listing.
  struct stat st {};
  if (fstatat(dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  return S_ISDIR(st.st_mode);
}

}  // namespace

std::vector<DirectoryEntry> DiskFileSystem::ListDirectory(const std::string& path) const {
  Directory dir(path);
  if (dir.get() == nullptr) return {};
  std::vector<DirectoryEntry> entries;
  while (true) {
    errno = 0;
    const dirent* entry = readdir(dir.get());
    if (entry == nullptr) {
      if (errno != 0) return {};
      break;
    }
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    entries.push_back({entry->d_name, EntryIsDirectory(dir.get(), entry)});
  }
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  return entries;
}

PathStatus DiskFileSystem::Stat(const std::string& path) const {
  if (HasNul(path)) return {.error = EINVAL};
  auto query = [&path] {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return PathStatus{.error = errno};
    return PathStatus{.isDirectory = S_ISDIR(st.st_mode)};
  };
  if (!mountWait_) return query();
  return CallInChild<PathStatus>(*mountWait_, query).value_or(PathStatus{.error = kNoAnswer});
}

std::optional<std::string> DiskFileSystem::ReadRegularFile(const std::string& path) const {
  if (HasNul(path)) return std::nullopt;
  FileDescriptor fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (fd.get() < 0) return std::nullopt;
  struct stat st {};
  if (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  std::string content;
  content.reserve(static_cast<size_t>(st.st_size));
  if (ReadToEnd(fd.get(), content) != 0) return std::nullopt;
  return content;
}

std::string DiskFileSystem::ReadWholeFile(const std::string& path) const {
  // Non-blocking, so that opening a FIFO without a writer does not wait for one.
  FileDescriptor fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (fd.get() < 0) throw Error(PathErrorText("open", path, errno));
  struct stat st {};
  if (fstat(fd.get(), &st) != 0) throw Error(PathErrorText("read", path, errno));
  std::string data;
  if (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode) || S_ISSOCK(st.st_mode)) {
    ReadStreamToEnd(fd.get(), path, streamWait_, data);
  } else if (int error = ReadToEnd(fd.get(), data)) {
    throw Error(PathErrorText("read", path, error));
  }
  return data;
}

int DiskFileSystem::StatFileSystem(const std::string& path, FileSystemStats& stats) const {
  if (HasNul(path)) return EINVAL;
  struct Answer {
    int error;
    struct statfs raw;
  };
  auto query = [&path] {
    Answer answer{};
    answer.error = statfs(path.c_str(), &answer.raw) == 0 ? 0 : errno;
    return answer;
  };
  const auto answer = mountWait_ ? CallInChild<Answer>(*mountWait_, query) : query();
  if (!answer) return kNoAnswer;
  if (answer->error != 0) return answer->error;
  const struct statfs& raw = answer->raw;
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
