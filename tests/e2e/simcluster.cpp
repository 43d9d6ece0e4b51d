/*
 * Runs a Node.js server as a child process and learns from one JSON line on its stdout where it
 * listens and which files it wrote. The constructor writes the scenario to the scratch directory,
 * spawns the server and waits for that line. When the spawn fails or the line does not come, it
 * calls Stop before throwing, because the destructor does not run for an object whose constructor
 * threw. The request methods work on the log file the server writes, not over a connection, so
 * reading the log adds no requests to it.
 */
#include "simcluster.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <simdjson.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "fixtures.h"
#include "process.h"

extern char** environ;

namespace e2e {
namespace {

constexpr auto kStartTimeout = std::chrono::seconds(30);
constexpr auto kStopTimeout = std::chrono::seconds(5);

// Reads one line from fd, giving up at the deadline; "" when the server closed stdout first.
std::string ReadLine(int fd, std::chrono::steady_clock::time_point deadline) {
  std::string line;
  while (line.empty() || line.back() != '\n') {
    // Recomputed on every pass, so output that trickles in byte by byte cannot stretch the
    // deadline.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) throw std::runtime_error("simulated cluster did not report ready in time");
    pollfd p{fd, POLLIN, 0};
    int n = poll(&p, 1, static_cast<int>(left.count()));
    if (n < 0 && errno == EINTR) continue;
    // On a timeout the next pass finds no time left and throws.
    if (n <= 0) continue;
    char c;
    ssize_t got = read(fd, &c, 1);
    // End of file drops a partial line too, so the caller sees either a whole line or "".
    if (got == 0) return "";
    if (got < 0 && errno != EINTR) return "";
    if (got == 1) line += c;
  }
  return line;
}

// A missing member or one of another type gives "". The result is a copy, because the view points
// into the parser's buffer, which the next document reuses.
std::string Field(simdjson::ondemand::object& o, const char* key) {
  std::string_view v;
  if (o[key].get_string().get(v) != simdjson::SUCCESS) return "";
  return std::string(v);
}

// Returns -1 for a member that is missing or no integer, which for "fault" means that no fault
// took the request.
int IntField(simdjson::ondemand::object& o, const char* key) {
  int64_t v = -1;
  if (o[key].get_int64().get(v) != simdjson::SUCCESS) return -1;
  return static_cast<int>(v);
}

SimRequest ParseRequest(simdjson::ondemand::object o) {
  SimRequest r;
  r.seq = IntField(o, "seq");
  r.method = Field(o, "method");
  r.path = Field(o, "path");
  r.query = Field(o, "query");
  r.httpVersion = Field(o, "httpVersion");
  r.connection = IntField(o, "connection");
  r.host = Field(o, "host");
  r.sni = Field(o, "sni");
  r.userAgent = Field(o, "userAgent");
  r.accept = Field(o, "accept");
  r.acceptEncoding = Field(o, "acceptEncoding");
  r.authorization = Field(o, "authorization");
  r.clientCert = Field(o, "clientCert");
  r.user = Field(o, "user");
  simdjson::ondemand::array names;
  if (o["headerNames"].get_array().get(names) == simdjson::SUCCESS) {
    for (auto name : names) r.headerNames.emplace_back(std::string_view(name.get_string().value()));
  }
  r.status = IntField(o, "status");
  bool gzip = false;
  if (o["gzip"].get_bool().get(gzip) == simdjson::SUCCESS) r.gzip = gzip;
  bool cached = false;
  if (o["cached"].get_bool().get(cached) == simdjson::SUCCESS) r.cached = cached;
  r.fault = IntField(o, "fault");
  return r;
}

}  // namespace

SimCluster::SimCluster(const std::string& scenarioJson, const SimClusterOptions& options) : state_("simcluster") {
  std::string scenarioPath = state_.Write("scenario.json", scenarioJson);
  // Stderr goes to a file, so the constructor can quote it after a failed start and no pipe can
  // fill up unread.
  std::string errPath = state_.path() + "/server.err";

  std::vector<std::string> argv{"node",        SourceDir() + "/tests/simcluster/server.js",
                                "--scenario",  scenarioPath,
                                "--state-dir", state_.path(),
                                "--fixtures",  testing_files::FixturesDir(),
                                "--yaml2json", SIMCLUSTER_YAML2JSON};
  for (const auto& name : options.extraServerNames) {
    argv.push_back("--server-name");
    argv.push_back(name);
  }

  int in[2], out[2];
  // Close-on-exec keeps the parent's pipe ends out of the child. A server that inherited the write
  // end of its own stdin would not see it close. The dup2 actions below make copies without the
  // flag, so stdin and stdout survive the exec.
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // These pointers refer to the strings in argv, which must stay unchanged until the spawn.
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  int rc = posix_spawnp(&pid_, "node", &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(in[0]);
  // If the parent kept this end open, ReadLine would see no end of file when the server dies and
  // would wait for the full deadline.
  close(out[1]);
  lifeline_ = in[1];
  if (rc != 0) {
    close(out[0]);
    // After a failed spawn the pid is unspecified; -1 keeps Stop from signalling an unrelated
    // process, while it still closes the lifeline.
    pid_ = -1;
    Stop();
    throw std::runtime_error("cannot start node: " + std::string(strerror(rc)));
  }

  std::string line;
  try {
    line = ReadLine(out[0], std::chrono::steady_clock::now() + kStartTimeout);
  } catch (...) {
    close(out[0]);
    Stop();
    throw;
  }
  close(out[0]);
  // The server closed stdout before it finished the line, so its stderr holds the reason.
  if (line.empty()) {
    std::string err = testing_files::ReadFile(errPath);
    Stop();
    throw std::runtime_error("simulated cluster failed to start: " + err);
  }

  simdjson::ondemand::parser parser;
  // The parser reads lazily from this padded copy, so it must live until the last field is taken.
  simdjson::padded_string padded(line);
  auto doc = parser.iterate(padded);
  simdjson::ondemand::object ready = doc.get_object();
  url_ = Field(ready, "url");
  port_ = IntField(ready, "port");
  caFile_ = Field(ready, "caFile");
  clientCertFile_ = Field(ready, "clientCertFile");
  clientKeyFile_ = Field(ready, "clientKeyFile");
  tokenFile_ = Field(ready, "tokenFile");
  requestLog_ = Field(ready, "requestLog");
  for (auto field : ready["kubeconfigs"].get_object()) {
    kubeconfigs_[std::string(field.unescaped_key().value())] = std::string(field.value().get_string().value());
  }
}

SimCluster::~SimCluster() { Stop(); }

// Resets both members to -1, so a second call does nothing.
void SimCluster::Stop() {
  if (lifeline_ >= 0) close(lifeline_);
  lifeline_ = -1;
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    auto deadline = std::chrono::steady_clock::now() + kStopTimeout;
    int status = 0;
    // 0 means the server is still running. The loop polls every 10 ms, and after 5 s it kills the
    // server and waits once more, so that no zombie is left.
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pid_ = -1;
  }
}

std::string SimCluster::ScenarioFile(const std::string& name) {
  std::string text = testing_files::ReadFile(SourceDir() + "/tests/simcluster/scenarios/" + name);
  if (text.empty()) throw std::runtime_error("no scenario file " + name);
  return text;
}

const std::string& SimCluster::kubeconfig(const std::string& variant) const {
  auto it = kubeconfigs_.find(variant);
  if (it == kubeconfigs_.end()) throw std::runtime_error("no kubeconfig variant " + variant);
  return it->second;
}

std::string SimCluster::EditedKubeconfig(const std::string& variant, const std::string& from,
                                         const std::string& to) const {
  std::string text = testing_files::ReadFile(kubeconfig(variant));
  size_t at = text.find(from);
  if (at == std::string::npos) throw std::runtime_error("kubeconfig " + variant + " holds no \"" + from + "\"");
  text.replace(at, from.size(), to);
  // The counter gives each edited file its own name, so earlier ones and the variant itself stay
  // as they were.
  return state_.Write("kubeconfig-edited-" + std::to_string(++editedKubeconfigs_), text);
}

std::string SimCluster::token() const { return testing_files::ReadFile(tokenFile_); }

std::vector<SimRequest> SimCluster::Requests() const {
  std::vector<SimRequest> out;
  std::string text = testing_files::ReadFile(requestLog_);
  // "a\nb" becomes "a\n". Without any newline, npos + 1 wraps to 0 and the whole text is dropped.
  text.erase(text.find_last_of('\n') + 1);  // a line still being written is not a request yet
  std::istringstream lines(text);
  simdjson::ondemand::parser parser;
  for (std::string line; std::getline(lines, line);) {
    simdjson::padded_string padded(line);
    auto doc = parser.iterate(padded);
    out.push_back(ParseRequest(doc.get_object()));
  }
  return out;
}

std::vector<std::string> SimCluster::RequestPaths() const {
  std::vector<std::string> paths;
  for (const auto& r : Requests()) paths.push_back(r.path);
  return paths;
}

// Opening the file with trunc empties it, and the temporary stream closes it at once.
void SimCluster::ClearRequests() const { std::ofstream(requestLog_, std::ios::trunc); }

}  // namespace e2e
