/*
 * Runs an icinga2 daemon on a folder tree and reads its Services back over HTTPS. Start validates
 * the configuration and passes a command line to StartProgram, which puts the agent environment in
 * front, has Spawn launch it with its output in log_, and polls that log until it shows the API's
 * port. Get needs this port_ and the curlConfig_ that ApiUserConfig writes, so both come before
 * the first query; WaitForServices repeats such queries. A positive pid_ marks a process that Stop
 * still has to end and reap.
 */
#include "icinga2_daemon.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <simdjson.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <regex>
#include <stdexcept>
#include <thread>

#include "process.h"
#include "scratch_files.h"

extern char** environ;

namespace e2e {
namespace {

constexpr const char* kApiUser = "orvasse-test";
constexpr auto kStartTimeout = std::chrono::seconds(120);
constexpr auto kStopTimeout = std::chrono::seconds(20);
constexpr auto kPollInterval = std::chrono::milliseconds(50);

// Each byte becomes two digits, so 10 gives "0a" and 16 bytes give 32 characters. Hex digits need
// no escaping in the quoted strings of the curl and Icinga files.
std::string RandomHex(size_t bytes) {
  std::string raw(bytes, '\0');
  FILE* random = std::fopen("/dev/urandom", "rb");
  if (random == nullptr || std::fread(raw.data(), 1, bytes, random) != bytes)
    throw std::runtime_error("cannot read /dev/urandom");
  std::fclose(random);
  std::string hex;
  for (unsigned char c : raw) {
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02x", c);
    hex += pair;
  }
  return hex;
}

// The environment of a monitoring agent, as /usr/bin/env arguments in front of a command.
std::vector<std::string> AgentEnvArguments() {
  // env reads the -u options first and then NAME=value pairs up to the command, so StartProgram
  // can append further assignments; for a repeated name the last one wins.
  ProcessOptions agent = AgentEnvironment();
  std::vector<std::string> args{"/usr/bin/env"};
  for (const auto& name : agent.unsetEnv) args.insert(args.end(), {"-u", name});
  for (const auto& [name, value] : agent.extraEnv) args.push_back(name + "=" + value);
  return args;
}

bool HasExited(pid_t pid) {
  // With WNOHANG, waitid also returns 0 when nothing has ended yet. The zeroed si_pid then stays
  // 0, so the comparison with pid tells the two cases apart.
  siginfo_t info{};
  // WNOWAIT keeps the process a zombie, so its id (and its group's) cannot be reused yet.
  return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

// A value that is not a string gives an empty text instead of an exception.
std::string Text(simdjson::ondemand::value value) {
  std::string_view text;
  if (value.get_string().get(text) != simdjson::SUCCESS) return "";
  return std::string(text);
}

// Read as a double so that 2 and 2.0 both give 2. Anything that is not a number gives -1, the same
// as a field that never came.
int Number(simdjson::ondemand::value value) {
  double number = -1;
  if (value.get_double().get(number) != simdjson::SUCCESS) return -1;
  return static_cast<int>(number);
}

// A list of texts, or a single text (a command line given as one string).
std::vector<std::string> Texts(simdjson::ondemand::value value) {
  std::vector<std::string> texts;
  simdjson::ondemand::json_type type;
  // Asking for the type does not consume the value, so it can still be read below. A null ends up
  // as a list with one empty text, not as an empty list.
  if (value.type().get(type) == simdjson::SUCCESS && type == simdjson::ondemand::json_type::array) {
    for (auto element : value.get_array()) texts.push_back(Text(element.value()));
  } else {
    texts.push_back(Text(value));
  }
  return texts;
}

void ParseCheckResult(simdjson::ondemand::object check, IcingaService& service) {
  service.checked = true;
  // The parser only moves forward through the text. The key is taken before its value, and as the
  // names exclude one another, at most one line reads the value.
  for (auto field : check) {
    std::string_view key = field.unescaped_key().value();
    if (key == "command") service.command = Texts(field.value());
    if (key == "exit_status") service.exitStatus = Number(field.value());
    if (key == "output") service.output = Text(field.value());
    if (key == "check_source") service.checkSource = Text(field.value());
    if (key == "performance_data") service.performanceData = Texts(field.value());
  }
}

IcingaService ParseService(simdjson::ondemand::object result) {
  IcingaService service;
  for (auto field : result) {
    std::string_view key = field.unescaped_key().value();
    if (key == "name") service.name = Text(field.value());
    if (key != "attrs") continue;
    for (auto attr : field.value().get_object()) {
      std::string_view name = attr.unescaped_key().value();
      simdjson::ondemand::value value = attr.value();
      if (name == "state") service.state = Number(value);
      bool reachable = true;
      if (name == "last_reachable" && value.get_bool().get(reachable) == simdjson::SUCCESS)
        service.reachable = reachable;
      // Before the first check the result is null; checked then stays false and exitStatus -1.
      if (name == "last_check_result" && !value.is_null()) ParseCheckResult(value.get_object(), service);
    }
  }
  return service;
}

}  // namespace

// env starts even when icinga2 is missing and then exits with 127, so that case shows as a
// non-zero exit code.
bool Icinga2Installed() { return RunProcess({"/usr/bin/env", "icinga2", "--version"}).exitCode == 0; }

Icinga2Daemon::Icinga2Daemon(std::string dir, std::string name)
    : dir_(std::move(dir)), name_(std::move(name)), log_(dir_ + "/daemon.log") {
  for (const char* folder : {"etc/zones.d", "lib/certs", "log", "cache", "spool", "run"})
    std::filesystem::create_directories(dir_ + "/" + folder);
}

Icinga2Daemon::~Icinga2Daemon() { Stop(); }

// Each call makes a new password and overwrites both files, so the configuration must use the text
// of the latest call. The include is relative: the text belongs in a file directly in dir/etc.
std::string Icinga2Daemon::ApiUserConfig() {
  const std::string password = RandomHex(16);
  curlConfig_ = dir_ + "/curl.conf";
  testing_files::WriteFile(curlConfig_, "user = \"" + std::string(kApiUser) + ":" + password + "\"\n");
  chmod(curlConfig_.c_str(), 0600);
  testing_files::WriteFile(dir_ + "/etc/api-password.conf", "const ApiPassword = \"" + password + "\"\n");
  return "include \"api-password.conf\"\nconst ApiUserName = \"" + std::string(kApiUser) +
         "\"\nobject ApiUser ApiUserName {\n  password = ApiPassword\n  permissions = [ \"objects/query/*\", "
         "\"status/query\" ]\n}\n";
}

// These constants point the daemon at the folders below dir_ and at the test's own account. Icinga
// takes user and group by name, hence the exception when an id has none.
std::vector<std::string> Icinga2Daemon::Defines() const {
  const passwd* user = getpwuid(geteuid());
  const group* group = getgrgid(getegid());
  if (user == nullptr || group == nullptr) throw std::runtime_error("the test's user or group has no name");
  return {"-DConfigDir=" + dir_ + "/etc",
          "-DZonesDir=" + ZonesDir(),
          "-DDataDir=" + dir_ + "/lib",
          "-DLogDir=" + dir_ + "/log",
          "-DCacheDir=" + dir_ + "/cache",
          "-DSpoolDir=" + dir_ + "/spool",
          "-DInitRunDir=" + dir_ + "/run",
          std::string("-DRunAsUser=") + user->pw_name,
          std::string("-DRunAsGroup=") + group->gr_name};
}

// Needs at least two arguments, as the failure message names the first two.
std::string Icinga2Daemon::Icinga2(const std::vector<std::string>& args) const {
  std::vector<std::string> argv{"/usr/bin/env", "icinga2"};
  argv.insert(argv.end(), args.begin(), args.end());
  for (auto& define : Defines()) argv.push_back(define);
  ProcessResult r = RunProcess(argv, AgentEnvironment());
  if (r.exitCode != 0) throw std::runtime_error("icinga2 " + args[0] + " " + args[1] + " failed:\n" + r.out + r.err);
  return r.out;
}

void Icinga2Daemon::Start() {
  // With -C icinga2 only checks the configuration and exits, so a mistake throws here with its
  // message before a daemon is started.
  Icinga2({"daemon", "-c", ConfigFile(), "-C"});
  std::vector<std::string> argv{"icinga2", "daemon", "-c", ConfigFile()};
  for (auto& define : Defines()) argv.push_back(define);
  StartProgram({}, argv);
}

void Icinga2Daemon::StartProgram(const std::vector<std::string>& environment, const std::vector<std::string>& argv) {
  std::vector<std::string> command = AgentEnvArguments();
  command.insert(command.end(), environment.begin(), environment.end());
  command.insert(command.end(), argv.begin(), argv.end());
  Spawn(command);

  const std::regex listener(R"(Started new listener on '\[[^\]]*\]:(\d+)')");
  const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
  while (true) {
    std::smatch match;
    const std::string log = Log();
    if (std::regex_search(log, match, listener)) {
      port_ = std::stoi(match[1]);
      return;
    }
    // Neither exception resets pid_: the process, ended or not, is left for Stop or the destructor
    // to reap.
    if (HasExited(pid_)) throw std::runtime_error("icinga2 ended before its API listened:\n" + log);
    if (std::chrono::steady_clock::now() > deadline)
      throw std::runtime_error("icinga2's API did not listen within " + std::to_string(kStartTimeout.count()) +
                               " s:\n" + log);
    std::this_thread::sleep_for(kPollInterval);
  }
}

void Icinga2Daemon::Spawn(const std::vector<std::string>& argv) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // Truncating matters on a restart: the listener line of the run before would otherwise give
  // StartProgram an old port.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // A group of its own: whatever the daemon leaves behind can be ended with it.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  // Zero makes the child's own id the group's id, which is what lets Stop signal the group as
  // -pid_.
  posix_spawnattr_setpgroup(&attr, 0);
  std::vector<char*> args;
  for (auto arg : argv) args.push_back(strdup(arg.c_str()));
  args.push_back(nullptr);
  // No PATH search happens here, so argv[0] must be a path. It is /usr/bin/env, which looks up the
  // program itself; a missing icinga2 therefore shows later as an early exit, not in rc.
  int rc = posix_spawn(&pid_, argv[0].c_str(), &actions, &attr, args.data(), environ);
  for (char* arg : args) free(arg);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) {
    // After a failed spawn the value of pid_ is unspecified, and Stop must not signal it.
    pid_ = -1;
    throw std::runtime_error("cannot start " + argv[0] + ": " + std::string(strerror(rc)));
  }
}

void Icinga2Daemon::Stop() {
  if (pid_ > 0) {
    // Only the daemon is asked to end, with up to 20 seconds to do so. HasExited does not reap it,
    // so its group id still holds for the SIGKILL that follows; reaping has to stay last.
    kill(pid_, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + kStopTimeout;
    while (!HasExited(pid_) && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(kPollInterval);
    // Checks still running, or a daemon that would not stop.
    kill(-pid_, SIGKILL);
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
  }
}

std::string Icinga2Daemon::Log() const { return testing_files::ReadFile(log_); }

std::string Icinga2Daemon::Get(const std::string& path) const {
  ProcessOptions options;
  // Longer than curl's own limit of 15 seconds, so that a silent API normally ends with curl's
  // error text.
  options.timeout = std::chrono::seconds(20);
  // The certificate names the node, which resolves to the loopback address here.
  const std::string address = name_ + ":" + std::to_string(port_);
  // The -K file keeps the password off the command line, and --fail turns an HTTP error status
  // into a non-zero exit code.
  ProcessResult r = RunProcess({"/usr/bin/env", "curl", "-sS", "--fail", "--noproxy", "*", "--max-time", "15",
                                "--resolve", address + ":127.0.0.1", "--cacert", CertsDir() + "/ca.crt", "-K",
                                curlConfig_, "-H", "Accept: application/json", "https://" + address + path},
                               options);
  if (r.exitCode != 0) throw std::runtime_error("the Icinga 2 API did not answer: " + r.err);
  return r.out;
}

std::vector<IcingaService> Icinga2Daemon::Services() const {
  simdjson::ondemand::parser parser;
  // The document reads from json and parser while the loop runs, so both must outlive it; the
  // Services hold copies of their texts.
  simdjson::padded_string json(Get("/v1/objects/services?attrs=last_check_result&attrs=state&attrs=last_reachable"));
  auto document = parser.iterate(json);
  std::vector<IcingaService> services;
  for (auto result : document["results"].get_array()) services.push_back(ParseService(result.get_object()));
  // The API's order is not relied on: sorted names can be compared directly with the keys of a
  // std::map.
  std::sort(services.begin(), services.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  return services;
}

std::vector<IcingaService> Icinga2Daemon::WaitForServices(
    std::chrono::seconds limit, const std::function<size_t(const std::vector<IcingaService>&)>& waiting) const {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (true) {
    // At least one query is made whatever the limit, and the deadline is checked only after an
    // unsatisfied one, so the wait can overrun by the length of a query. An exception from
    // Services ends the wait at once.
    auto services = Services();
    size_t left = waiting(services);
    if (left == 0) return services;
    if (std::chrono::steady_clock::now() > deadline)
      throw std::runtime_error(std::to_string(left) + " of " + std::to_string(services.size()) +
                               " Services not as wanted within " + std::to_string(limit.count()) + " s");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
}

}  // namespace e2e
