#include "support/child_call.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

namespace support {
namespace {

// Reads exactly size bytes unless the pipe ends or fails first.
bool ReadAll(int fd, char* out, size_t size) {
  size_t got = 0;
  while (got < size) {
    ssize_t n = read(fd, out + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  return true;
}

[[noreturn]] void AnswerAndExit(int fd, void (*call)(const void*, void*), const void* context, void* answer,
                                size_t size) {
  // Nothing of the parent stays open here: not its standard streams, not its sockets.
  if (fd > 0) close_range(0, static_cast<unsigned>(fd) - 1, 0);
  close_range(static_cast<unsigned>(fd) + 1, UINT_MAX, 0);
  call(context, answer);
  const char* bytes = static_cast<const char*>(answer);
  size_t sent = 0;
  while (sent < size) {
    ssize_t n = write(fd, bytes + sent, size - sent);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    sent += static_cast<size_t>(n);
  }
  _exit(0);
}

// Waits for fd to become readable within wait, across interruptions.
bool WaitReadable(int fd, std::chrono::milliseconds wait) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  while (true) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd waiting{fd, POLLIN, 0};
    int ready = poll(&waiting, 1, static_cast<int>(std::min<long long>(left.count(), INT_MAX)));
    if (ready > 0) return true;
    if (ready == 0) return false;
    if (errno != EINTR) return false;
  }
}

}  // namespace

bool CallInChild(std::chrono::milliseconds wait, void (*call)(const void* context, void* answer), const void* context,
                 void* answer, size_t size) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    call(context, answer);
    return true;
  }
  pid_t child = fork();
  if (child < 0) {
    close(fds[0]);
    close(fds[1]);
    call(context, answer);
    return true;
  }
  if (child == 0) AnswerAndExit(fds[1], call, context, answer, size);
  close(fds[1]);
  bool answered = WaitReadable(fds[0], wait) && ReadAll(fds[0], static_cast<char*>(answer), size);
  close(fds[0]);
  if (!answered) {
    // A call blocked uninterruptibly ignores even this; the child then lingers until its
    // call returns, holding nothing of ours, and is reaped by the system.
    kill(child, SIGKILL);
    waitpid(child, nullptr, WNOHANG);
    return false;
  }
  while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
  return true;
}

}  // namespace support
