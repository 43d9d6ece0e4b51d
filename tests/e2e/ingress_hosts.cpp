/*
 * Starts a node process that plays the test web servers and reads back what they were asked. The
 * constructor takes the process-wide certificates, writes a JSON configuration and an empty
 * request log into its scratch folder, spawns node and blocks until the script prints its ready
 * line. Requests parses the log in that same folder, afresh on each call. The destructor ends the
 * process first, and only then does the scratch folder member go away.
 */
#include "ingress_hosts.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <simdjson.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "process.h"
#include "utc_format.h"

extern char** environ;

namespace e2e {
namespace {

constexpr int64_t kDay = 86400;

using testing_files::ReadFile;

// Compact UTC form with a closing Z: 86400 becomes 19700102000000Z.
std::string CertTime(int64_t unixSeconds) { return testing_files::FormatUtc(unixSeconds, "%Y%m%d%H%M%SZ"); }

// Passes dir first and args after it. The error message takes the certificate's name from args[1],
// so args needs at least two entries.
void MakeCertificate(const std::string& dir, const std::vector<std::string>& args) {
  std::vector<std::string> argv{SourceDir() + "/tests/e2e/ingress_certs.sh", dir};
  argv.insert(argv.end(), args.begin(), args.end());
  auto r = RunProcess(argv);
  if (r.exitCode != 0) throw std::runtime_error("making certificate " + args[1] + " failed: " + r.err);
}

IngressCertificates MakeCertificates(const std::string& dir) {
  IngressCertificates certs;
  certs.dir = dir;
  // The clock is read once, so every leaf's validity period and the madeAt that tests calculate
  // with share one origin.
  certs.madeAt = std::time(nullptr);
  const int64_t t = certs.madeAt;
  const std::string& d = certs.dir;
  MakeCertificate(d, {"ca", "ca", "/O=Orvasse Tests/CN=Orvasse Test CA"});
  // The + joins O and OU into one multi-valued part of the name, and the values themselves contain
  // a comma and a #, characters that matter when a name is printed as text.
  MakeCertificate(d, {"ca", "ca2", "/C=DE/O=Orvasse Tests+OU=Probes, Inc/CN=Multi #1/emailAddress=ca@multi.test"});
  auto leaf = [&](const char* name, const char* ca, int64_t from, int64_t to, const char* sans) {
    MakeCertificate(d, {"leaf", name, ca, CertTime(from), CertTime(to), sans});
  };
  leaf("valid", "ca", t - kDay, t + 400 * kDay, "DNS:valid.test,DNS:*.tls.test");
  // The two spare hours keep the count of whole days left at 15 until two hours after madeAt; with
  // exactly 15 days it would drop to 14 a second later.
  leaf("soon15", "ca", t - kDay, t + 15 * kDay + 7200, "DNS:soon15.test");
  leaf("soon13", "ca", t - kDay, t + 13 * kDay + 7200, "DNS:soon13.test");
  // 84 hours are 3.5 days, half a day away from either whole number, so a slow run does not change
  // the count of days.
  leaf("expired", "ca", t - 30 * kDay, t - 84 * 3600, "DNS:expired.test");
  leaf("notyet", "ca", t + 10 * kDay, t + 100 * kDay, "DNS:notyet.test");
  leaf("wrongname", "ca", t - kDay, t + 400 * kDay, "DNS:other.test,DNS:another.test");
  leaf("multi", "ca2", t - kDay, t + 400 * kDay, "DNS:multi.test");
  MakeCertificate(d, {"self", "selfsigned", "DNS:selfsigned.test"});

  certs.caBundle = d + "/bundle.pem";
  // The unnamed stream is closed at the end of this statement, so the bundle is complete on disk
  // before anything uses it.
  std::ofstream(certs.caBundle) << ReadFile(d + "/ca.pem") << ReadFile(d + "/ca2.pem");
  certs.hostsFile = d + "/hosts";
  std::ofstream hosts(certs.hostsFile);
  hosts << "127.0.0.1 localhost valid.test x.tls.test soon15.test soon13.test expired.test notyet.test "
           "wrongname.test selfsigned.test multi.test plain.test status.test redirect10.test redirect11.test "
           "loop.test secretloop.test\n";
  for (int i = 1; i <= 30; ++i) hosts << "127.0.0.1 slow" << i << ".test web" << i << ".test\n";
  hosts << "127.0.0.2 hang.test\n127.0.0.3 refused.test\n127.0.0.4 httpon443.test\n";
  return certs;
}

// routesJson and the paths are pasted in as they are: routesJson must be a complete JSON value,
// and the paths must need no JSON escaping.
std::string ServerConfig(const IngressCertificates& certs, const std::string& dir, const std::string& routesJson) {
  std::string c = "{\"log\": \"" + dir +
                  "/requests.log\",\n \"https\": [{\"address\": \"127.0.0.1\", \"port\": 443, "
                  "\"default\": \"valid.test\", \"certs\": {";
  // Server name, then the base name of its .pem and .key files. x.tls.test has no entry and gets
  // the default, valid.test, whose certificate also covers *.tls.test.
  const char* names[][2] = {{"valid.test", "valid"},           {"soon15.test", "soon15"},
                            {"soon13.test", "soon13"},         {"expired.test", "expired"},
                            {"notyet.test", "notyet"},         {"wrongname.test", "wrongname"},
                            {"selfsigned.test", "selfsigned"}, {"multi.test", "multi"}};
  bool first = true;
  for (const auto& [host, file] : names) {
    c += std::string(first ? "" : ", ") + "\"" + host + "\": {\"cert\": \"" + certs.dir + "/" + file +
         ".pem\", \"key\": \"" + certs.dir + "/" + file + ".key\"}";
    first = false;
  }
  c += "}}],\n"
       "\"http\": [{\"address\": \"127.0.0.1\", \"port\": 80}, {\"address\": \"127.0.0.4\", \"port\": 443}],\n"
       " \"silent\": [{\"address\": \"127.0.0.2\", \"port\": 443}, {\"address\": \"127.0.0.2\", \"port\": 80}],\n"
       " \"routes\": " +
       routesJson + "}\n";
  return c;
}

}  // namespace

// If making the certificates throws, the static stays uninitialised and the next call tries again.
const IngressCertificates& TestCertificates() {
  // Made on first use, removed when the process ends.
  static const struct Holder {
    // Must stay above certs: members are initialised in this order, and certs is built inside this
    // folder.
    testing_files::ScratchDir dir{"ingress-certs"};
    IngressCertificates certs = MakeCertificates(dir.path());
  } holder;
  return holder.certs;
}

IngressHosts::IngressHosts(const std::string& routesJson) : scratch_("ingress-hosts") {
  std::string configPath = scratch_.Write("config.json", ServerConfig(TestCertificates(), scratch_.path(), routesJson));
  // Lets Requests find a log, with no lines in it, before the first request arrives.
  scratch_.Write("requests.log", "");
  std::string errPath = scratch_.path() + "/server.err";

  int out[2];
  // Close-on-exec keeps both original ends out of node. The copy that dup2 puts on its stdout
  // loses the flag and stays open there.
  if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::string script = SourceDir() + "/tests/e2e/ingress_hosts.js";
  std::vector<char*> args{const_cast<char*>("node"), script.data(), configPath.data(), nullptr};
  int rc = posix_spawnp(&pid_, "node", &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // With this copy left open, read would never report end of file if node died early, and the loop
  // below would run to its deadline.
  close(out[1]);
  // posix_spawnp returns the error number itself, so the message is made from rc and not from
  // errno.
  if (rc != 0) {
    close(out[0]);
    pid_ = -1;
    throw std::runtime_error("cannot start node: " + std::string(std::strerror(rc)));
  }
  std::string got;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // Polls in steps of 100 ms so that the 30 second deadline is checked even while node prints
  // nothing. A timeout or an interrupted poll just goes round again; end of file leaves the loop.
  while (got.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    pollfd p{out[0], POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char buffer[64];
    ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n <= 0) break;
    got.append(buffer, static_cast<size_t>(n));
  }
  close(out[0]);
  // Covers the deadline, an early exit and any other output alike, since got must match exactly.
  // What node wrote to stderr goes into the message.
  if (got != "ready\n") throw std::runtime_error("ingress test servers did not start: " + ReadFile(errPath));
}

// Asks with SIGTERM, waits up to 500 times 10 ms, about 5 seconds, then kills. Either way the
// child is reaped.
IngressHosts::~IngressHosts() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    int status = 0;
    for (int i = 0; i < 500 && waitpid(pid_, &status, WNOHANG) == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // If the loop already reaped the child, this returns -1 and not 0, so SIGKILL goes only to a
    // child that is still running.
    if (waitpid(pid_, &status, WNOHANG) == 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
    }
  }
}

// Expects one JSON object per line and keeps the order of the log. A missing field or one of
// another type throws simdjson_error.
std::vector<HostRequest> IngressHosts::Requests() const {
  std::vector<HostRequest> requests;
  std::string text = ReadFile(scratch_.path() + "/requests.log");
  std::istringstream lines(text);
  simdjson::ondemand::parser parser;
  for (std::string line; std::getline(lines, line);) {
    // simdjson reads a little past the end of its input, so the line is copied into a padded
    // buffer. The strings below are views tied to this buffer and the parser, hence the copies
    // into r.
    simdjson::padded_string padded(line);
    auto doc = parser.iterate(padded);
    simdjson::ondemand::object o = doc.get_object();
    HostRequest r;
    r.host = std::string(std::string_view(o["host"].get_string().value()));
    r.path = std::string(std::string_view(o["path"].get_string().value()));
    r.tls = o["tls"].get_bool().value();
    r.httpVersion = std::string(std::string_view(o["httpVersion"].get_string().value()));
    for (auto name : o["headerNames"].get_array())
      r.headerNames.emplace_back(std::string_view(name.get_string().value()));
    r.inFlight = static_cast<int>(o["inFlight"].get_int64().value());
    requests.push_back(std::move(r));
  }
  return requests;
}

}  // namespace e2e
