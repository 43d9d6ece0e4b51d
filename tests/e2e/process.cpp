/*
 * Starts child processes with a controlled environment and collects their output, exit status and
 * time-outs. RunProcess does the work; RunOrvasse and RunShellScript prepare its arguments.
 * AgentEnvironment and PodEnvironment build the options that decide which cluster settings a child
 * can see, and the socket helpers supply loopback ports.
 */
#include "process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace e2e {
namespace {

// Later steps win: extraEnv overrides the base environment, and unsetEnv removes a name even if
// extraEnv has just set it.
std::vector<std::string> BuildEnvironment(const ProcessOptions& options) {
  std::map<std::string, std::string> vars;
  if (options.env) {
    vars = *options.env;
  } else {
    for (char** e = environ; *e != nullptr; ++e) {
      std::string entry(*e);
      auto eq = entry.find('=');
      if (eq != std::string::npos) vars[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
  }
  for (const auto& [k, v] : options.extraEnv) vars[k] = v;
  for (const auto& k : options.unsetEnv) vars.erase(k);
  std::vector<std::string> out;
  for (const auto& [k, v] : vars) out.push_back(k + "=" + v);
  return out;
}

}  // namespace

ProcessResult RunProcess(const std::vector<std::string>& argv, const ProcessOptions& options) {
  int outPipe[2], errPipe[2];
  if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child gets an empty standard input, so a program that reads it sees the end at once
  // instead of waiting.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // The pipes are close-on-exec, but a descriptor made by dup2 is not, so the child keeps just
  // these copies.
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
  if (!options.workingDirectory.empty())
    posix_spawn_file_actions_addchdir_np(&actions, options.workingDirectory.c_str());
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // Own process group, so a time-out kills helpers the program started too.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  // Group 0 means a new group numbered like the child's pid, which is what kill(-pid) relies on
  // below.
  posix_spawnattr_setpgroup(&attr, 0);

  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  // envp holds pointers into these strings, as args does into argv, so they must live until
  // posix_spawn has returned.
  auto envStrings = BuildEnvironment(options);
  std::vector<char*> envp;
  for (auto& e : envStrings) envp.push_back(e.data());
  envp.push_back(nullptr);

  pid_t pid = 0;
  // posix_spawn does not search PATH, so argv[0] has to be a path. It returns the error number
  // rather than setting errno.
  int rc = posix_spawn(&pid, argv[0].c_str(), &actions, &attr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  // While the parent held the write ends, the reads below would never see the end of the output.
  close(outPipe[1]);
  close(errPipe[1]);
  if (rc != 0) {
    close(outPipe[0]);
    close(errPipe[0]);
    throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(rc));
  }

  ProcessResult result;
  auto deadline = std::chrono::steady_clock::now() + options.timeout;
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open = 2;
  // Both pipes are drained together; reading one to its end first could block a child that has
  // filled the other.
  while (open > 0) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      result.timedOut = true;
      // The negative pid addresses the whole process group.
      kill(-pid, SIGKILL);
      break;
    }
    int n = poll(fds, 2, static_cast<int>(left.count()));
    if (n < 0 && errno == EINTR) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buf[65536];
      ssize_t got = read(fds[i].fd, buf, sizeof buf);
      if (got > 0) {
        sinks[i]->append(buf, static_cast<size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        close(fds[i].fd);
        // poll ignores negative descriptors, so a finished pipe drops out while the other is still
        // read.
        fds[i].fd = -1;
        --open;
      }
    }
  }
  for (auto& f : fds)
    if (f.fd >= 0) close(f.fd);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A child ended by a signal, including the SIGKILL above, has no exit status and is reported as
  // -1.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

ProcessResult RunOrvasse(const std::vector<std::string>& args, const ProcessOptions& options) {
  std::vector<std::string> argv{OrvasseBinary()};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunProcess(argv, options);
}

std::string RunShellScript(const std::vector<std::string>& shell, const std::string& script, ProcessOptions options) {
  options.timeout = std::chrono::seconds(30);
  std::vector<std::string> argv = shell;
  argv.push_back(script);
  auto r = RunProcess(argv, options);
  // A failure is recorded but does not stop the caller, which still gets whatever was written.
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return r.out;
}

int LoopbackSocket(bool listening, std::string& port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  if (listening) {
    EXPECT_EQ(listen(fd, 8), 0);
  }
  // bind was given port 0, so the kernel chose a free port; it has to be asked which one.
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  port = std::to_string(ntohs(address.sin_port));
  return fd;
}

std::string ClosedPort() {
  std::string port;
  close(LoopbackSocket(false, port));
  return port;
}

ProcessOptions AgentEnvironment() {
  ProcessOptions options;
  options.extraEnv["HOME"] = "/nonexistent";
  options.unsetEnv = {"KUBERNETES_SERVICE_HOST", "KUBERNETES_SERVICE_PORT", "KUBECONFIG", "HTTPS_PROXY", "https_proxy"};
  return options;
}

ProcessOptions PodEnvironment(const std::string& port) {
  ProcessOptions options = AgentEnvironment();
  // The agent's list also removes the two service variables. As unsetEnv is applied after
  // extraEnv, keeping that list would erase the values set below.
  options.unsetEnv = {"KUBECONFIG", "HTTPS_PROXY", "https_proxy"};
  options.extraEnv["KUBERNETES_SERVICE_HOST"] = "127.0.0.1";
  options.extraEnv["KUBERNETES_SERVICE_PORT"] = port;
  return options;
}

std::string OrvasseBinary() { return ORVASSE_BINARY; }
std::string SourceDir() { return ORVASSE_SOURCE_DIR; }

}  // namespace e2e
