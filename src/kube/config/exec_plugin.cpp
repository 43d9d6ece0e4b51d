/*
 * Starts a plugin with posix_spawn, collects its standard output through a pipe and waits for it
 * to exit. One deadline covers both the reading and the wait after it, so a plugin that closes its
 * output but keeps running is stopped as well. On a timeout, a failed poll or too much output the
 * child is killed and reaped before the error is thrown. Whether the plugin is interactive decides
 * its standard input, its process group and therefore how far a kill reaches.
 */
#include "kube/config/exec_plugin.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <thread>

#include "support/error.h"
#include "support/os_error.h"
#include "support/printf.h"

namespace kube {
namespace {

constexpr const char* kInstallHelp =
    "\n\nIt looks like you are trying to use a client-go credential plugin that is not installed.\n\n"
    "To learn more about this feature, consult the documentation available at:\n"
    "      https://kubernetes.io/docs/reference/access-authn-authz/authentication/#client-go-credential-plugins";

using Clock = std::chrono::steady_clock;

[[noreturn]] void ThrowNotFound(const ExecConfig& exec) {
  std::string text = "exec: executable " + exec.command + " not found" + kInstallHelp;
  if (!exec.installHint.empty()) text += "\n\n" + exec.installHint;
  throw support::Error(text);
}

// stat follows symbolic links, so a link to a program counts. Directories often carry execute
// bits, which is why the regular file test is needed; access then asks whether this user may run
// the file.
bool IsExecutableFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0111) != 0 &&
         ::access(path.c_str(), X_OK) == 0;
}

// The program to start: a command holding a "/" as it is, a bare name from PATH. As in
// Go, PATH entries that are not absolute (the current folder) are never used.
std::string ProgramPath(const ExecConfig& exec) {
  // Not tested for existence here; a wrong path shows up as an error from posix_spawn.
  if (exec.command.find('/') != std::string::npos) return exec.command;
  const char* path = std::getenv("PATH");
  std::string_view dirs = path == nullptr ? "" : path;
  while (true) {
    size_t colon = dirs.find(':');
    // "/usr/bin::bin:/opt" is split into "/usr/bin", "", "bin" and "/opt", of which only the first
    // and last are tried. After the last colon substr takes the rest. An unset PATH acts as one
    // empty entry and ends in ThrowNotFound.
    std::string_view dir = dirs.substr(0, colon);
    if (dir.starts_with("/")) {
      std::string candidate = std::string(dir) + "/" + exec.command;
      if (IsExecutableFile(candidate)) return candidate;
    }
    if (colon == std::string_view::npos) break;
    dirs.remove_prefix(colon + 1);
  }
  ThrowNotFound(exec);
}

// Owns both ends of a pipe. Closing an end sets it to -1, so the destructor can follow an explicit
// close without closing a descriptor number that has been reused since.
class Pipe {
 public:
  Pipe() {
    // O_CLOEXEC keeps both descriptors out of the plugin; the copy that dup2 makes on its standard
    // output does not inherit the flag.
    if (pipe2(fds_, O_CLOEXEC) != 0) throw support::Error("exec: pipe: " + support::ErrnoText(errno));
  }
  ~Pipe() {
    CloseWrite();
    CloseRead();
  }
  int read() const { return fds_[0]; }
  int write() const { return fds_[1]; }
  void CloseWrite() { Close(fds_[1]); }
  void CloseRead() { Close(fds_[0]); }

 private:
  static void Close(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  int fds_[2] = {-1, -1};
};

// Spawn settings: standard output into the pipe; without interaction, standard input
// from /dev/null and a process group of its own so a kill reaches the plugin's children.
class SpawnSettings {
 public:
  SpawnSettings(const Pipe& out, bool interactive) {
    posix_spawn_file_actions_init(&actions_);
    posix_spawnattr_init(&attr_);
    if (!interactive) posix_spawn_file_actions_addopen(&actions_, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions_, out.write(), STDOUT_FILENO);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    // An interactive plugin stays in this program's group, because a background group that reads
    // from the terminal is stopped by SIGTTIN.
    if (!interactive) flags |= POSIX_SPAWN_SETPGROUP;
    posix_spawnattr_setflags(&attr_, flags);
    // Zero makes the child the leader of a new group whose id is its own pid. It has no effect
    // unless the flag above is set.
    posix_spawnattr_setpgroup(&attr_, 0);
    sigset_t none, defaults;
    sigemptyset(&none);
    // An empty mask, so signals blocked in the calling thread are not blocked in the plugin.
    posix_spawnattr_setsigmask(&attr_, &none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);  // this program ignores it; the plugin must not inherit that
    posix_spawnattr_setsigdefault(&attr_, &defaults);
  }
  ~SpawnSettings() {
    posix_spawn_file_actions_destroy(&actions_);
    posix_spawnattr_destroy(&attr_);
  }
  const posix_spawn_file_actions_t* actions() const { return &actions_; }
  const posix_spawnattr_t* attr() const { return &attr_; }

 private:
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attr_;
};

struct Child {
  pid_t pid = 0;
  bool ownGroup = false;

  // A negative pid addresses the whole process group, which exists only if the child was started
  // with one; otherwise just the child is killed.
  void Kill() const { ::kill(ownGroup ? -pid : pid, SIGKILL); }

  int WaitBlocking() const {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
  }

  // The exit status once the child has exited, or nothing at the deadline.
  std::optional<int> WaitUntil(Clock::time_point deadline) const {
    for (;;) {
      int status = 0;
      pid_t done = waitpid(pid, &status, WNOHANG);
      if (done == pid) return status;
      if (done < 0 && errno != EINTR) return 0;
      // Tested after waitpid, so a child that has already exited is recognised even when the
      // deadline has passed.
      if (Clock::now() >= deadline) return std::nullopt;
      // waitpid takes no time limit, hence the short sleeps between attempts.
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
};

}  // namespace

std::string RunExecPlugin(const ExecConfig& exec, const std::vector<std::string>& environment, bool interactive,
                          std::chrono::milliseconds timeLimit) {
  std::string program = ProgramPath(exec);
  Pipe out;
  SpawnSettings settings(out, interactive);
  // The plugin sees the command as configured in argv[0], not the resolved path. These arrays only
  // point into exec and environment, which must stay unchanged until posix_spawn returns.
  std::vector<char*> argv{const_cast<char*>(exec.command.c_str())};
  for (const auto& arg : exec.args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const auto& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
  envp.push_back(nullptr);

  // ownGroup has to agree with the group flag in SpawnSettings, or Kill would address a group that
  // does not exist.
  Child child{0, !interactive};
  int rc = posix_spawn(&child.pid, program.c_str(), settings.actions(), settings.attr(), argv.data(), envp.data());
  // While this process holds a write end, read would never report end of file.
  out.CloseWrite();
  // posix_spawn returns the error number instead of setting errno.
  if (rc != 0) throw support::Error("exec: " + support::PathErrorText("fork/exec", program, rc));

  auto deadline = Clock::now() + timeLimit;
  // Does not return. The loop below and the use of status after it rely on that.
  auto stop = [&](const std::string& why) {
    child.Kill();
    child.WaitBlocking();
    throw support::Error("exec: executable " + exec.command + " " + why);
  };
  auto timedOut = [&] {
    stop(support::Sprintf("did not finish within %lld seconds and was stopped",
                          static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(timeLimit).count())));
  };

  std::string output;
  for (;;) {
    // Worked out anew in each round, so a plugin that writes slowly cannot extend its time.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) timedOut();
    pollfd fd{out.read(), POLLIN, 0};
    int ready = poll(&fd, 1, static_cast<int>(left));
    if (ready < 0 && errno != EINTR) stop("could not be read: " + support::ErrnoText(errno));
    // A poll that timed out or was interrupted goes back to the top, where the remaining time is
    // checked.
    if (ready <= 0) continue;
    char buffer[16384];
    ssize_t n = ::read(out.read(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    // End of file comes only when every holder of the write end has closed it, including processes
    // the plugin left running.
    if (n <= 0) break;
    output.append(buffer, static_cast<size_t>(n));
    // Exactly 1048576 bytes are accepted; the next one stops the plugin.
    if (output.size() > kExecPluginOutputLimit)
      stop(support::Sprintf("wrote more than %zu bytes to standard output and was stopped", kExecPluginOutputLimit));
  }
  out.CloseRead();

  std::optional<int> status = child.WaitUntil(deadline);
  if (!status) timedOut();
  if (WIFEXITED(*status) && WEXITSTATUS(*status) == 0) return output;
  // A plugin ended by a signal has no exit code and is reported with -1.
  int code = WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
  throw support::Error(support::Sprintf("exec: executable %s failed with exit code %d", exec.command.c_str(), code));
}

}  // namespace kube
