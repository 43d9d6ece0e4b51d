/*
 * Runs a helper program that mounts a file system at a folder, for as long as the object lives.
 * The constructor checks what the program needs, spawns it with its standard output on a pipe and
 * waits for the line "mounted". Only then is pid_ set, which ok() reports and the destructor acts
 * on; each earlier return leaves its reason in why_ instead of throwing.
 */
#include "hung_mount.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace e2e {
namespace {

// The first line the file system writes, within a few seconds; empty when none came.
std::string FirstLine(int fd) {
  std::string line;
  while (line.find('\n') == std::string::npos && line.size() < 256) {
    pollfd waiting{fd, POLLIN, 0};
    if (poll(&waiting, 1, 10000) <= 0) break;
    char buffer[256];
    ssize_t got = read(fd, buffer, sizeof buffer);
    if (got <= 0) break;
    line.append(buffer, static_cast<size_t>(got));
  }
  return line;
}

}  // namespace

HungMount::HungMount(const std::string& path) : path_(path) {
  const std::string program = HUNG_STATFS_FS;
  if (program.empty()) {
    why_ = "built without libfuse3 (apt-get install fuse3 libfuse3-dev)";
    return;
  }
  if (access("/dev/fuse", R_OK | W_OK) != 0) {
    why_ = std::string("/dev/fuse is not usable: ") + std::strerror(errno);
    return;
  }
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) {
    why_ = "pipe failed";
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(path_.c_str()), nullptr};
  pid_t pid = 0;
  int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  // With the parent's copy of the write end open, a program that dies silently would give
  // FirstLine no end of file, and it would wait out the poll timeout.
  close(out[1]);
  if (rc != 0) {
    close(out[0]);
    why_ = "cannot start " + program + ": " + std::strerror(rc);
    return;
  }
  std::string line = FirstLine(out[0]);
  close(out[0]);
  if (line != "mounted\n") {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    why_ = "the FUSE file system did not mount at " + path_ + " (does /dev/fuse work here?)";
    return;
  }
  pid_ = pid;
}

HungMount::~HungMount() {
  if (pid_ <= 0) return;
  // The connection ends with the process: statfs calls still waiting fail and return.
  kill(pid_, SIGKILL);
  while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
  }
  // A lazy unmount, which takes the folder out of the tree even while something still uses it.
  umount2(path_.c_str(), MNT_DETACH);
}

}  // namespace e2e
