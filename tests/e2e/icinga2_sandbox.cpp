#include "icinga2_sandbox.h"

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

constexpr const char* kNodeName = "icinga2-sandbox";
constexpr const char* kApiUser = "orvasse-test";
constexpr auto kStartTimeout = std::chrono::seconds(60);
constexpr auto kStopTimeout = std::chrono::seconds(20);
constexpr auto kPollInterval = std::chrono::milliseconds(50);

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

void Run(const std::vector<std::string>& argv, const ProcessOptions& options = {}) {
  ProcessResult r = RunProcess(argv, options);
  if (r.exitCode != 0) throw std::runtime_error(argv[1] + " failed:\n" + r.out + r.err);
}

// A self-signed certificate for the node, good for 127.0.0.1, standing in as its own CA.
void MakeCertificate(const std::string& certs) {
  const std::string base = certs + "/" + kNodeName;
  Run({"/usr/bin/env", "openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", base + ".key", "-out",
       base + ".crt", "-days", "2", "-subj", std::string("/CN=") + kNodeName, "-addext",
       std::string("subjectAltName=DNS:") + kNodeName + ",IP:127.0.0.1"});
  std::filesystem::copy_file(base + ".crt", certs + "/ca.crt");
}

// The environment of a monitoring agent, as /usr/bin/env arguments in front of a command.
std::vector<std::string> AgentEnvArguments() {
  ProcessOptions agent = AgentEnvironment();
  std::vector<std::string> args{"/usr/bin/env"};
  for (const auto& name : agent.unsetEnv) args.insert(args.end(), {"-u", name});
  for (const auto& [name, value] : agent.extraEnv) args.push_back(name + "=" + value);
  return args;
}

// This node with its API for the test and the checker; NodeName and ApiUserName come first.
// The password has a file of its own, so that no excerpt of a configuration error shows it.
constexpr const char* kDaemonConfig = R"(
include "api-password.conf"
const ZoneName = NodeName
include <itl>
object Endpoint NodeName { }
object Zone ZoneName { endpoints = [ NodeName ] }
object ApiListener "api" {
  bind_host = "127.0.0.1"
  bind_port = 0
}
object ApiUser ApiUserName {
  password = ApiPassword
  permissions = [ "objects/query/*" ]
}
object CheckerComponent "checker" { }
)";

// The daemon's configuration: this node, then orvasse's commands and the test's objects.
std::string DaemonConfig(const std::string& objects) {
  return "const NodeName = \"" + std::string(kNodeName) + "\"\nconst ApiUserName = \"" + kApiUser + "\"\n" +
         kDaemonConfig + "include \"" + SourceDir() + "/icinga2/orvasse.conf\"\n" + objects;
}

bool HasExited(pid_t pid) {
  siginfo_t info{};
  // WNOWAIT keeps the process a zombie, so its id (and its group's) cannot be reused yet.
  return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

std::string Text(simdjson::ondemand::value value) {
  std::string_view text;
  if (value.get_string().get(text) != simdjson::SUCCESS) return "";
  return std::string(text);
}

int Number(simdjson::ondemand::value value) {
  double number = -1;
  if (value.get_double().get(number) != simdjson::SUCCESS) return -1;
  return static_cast<int>(number);
}

// A list of texts, or a single text (a command line given as one string).
std::vector<std::string> Texts(simdjson::ondemand::value value) {
  std::vector<std::string> texts;
  simdjson::ondemand::json_type type;
  if (value.type().get(type) == simdjson::SUCCESS && type == simdjson::ondemand::json_type::array) {
    for (auto element : value.get_array()) texts.push_back(Text(element.value()));
  } else {
    texts.push_back(Text(value));
  }
  return texts;
}

void ParseCheckResult(simdjson::ondemand::object check, IcingaService& service) {
  service.checked = true;
  for (auto field : check) {
    std::string_view key = field.unescaped_key().value();
    if (key == "command") service.command = Texts(field.value());
    if (key == "exit_status") service.exitStatus = Number(field.value());
    if (key == "output") service.output = Text(field.value());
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
      if (name == "last_check_result" && !value.is_null()) ParseCheckResult(value.get_object(), service);
    }
  }
  return service;
}

}  // namespace

bool Icinga2Sandbox::Installed() { return RunProcess({"/usr/bin/env", "icinga2", "--version"}).exitCode == 0; }

Icinga2Sandbox::Icinga2Sandbox(const std::string& objects) {
  try {
    for (const char* folder : {"etc", "lib/certs", "log", "cache", "spool", "run"})
      std::filesystem::create_directories(dir_ + "/" + folder);
    MakeCertificate(dir_ + "/lib/certs");
    caFile_ = dir_ + "/lib/certs/ca.crt";

    const std::string password = RandomHex(16);
    curlConfig_ = dir_ + "/curl.conf";
    testing_files::WriteFile(curlConfig_, "user = \"" + std::string(kApiUser) + ":" + password + "\"\n");
    chmod(curlConfig_.c_str(), 0600);

    config_ = dir_ + "/etc/icinga2.conf";
    testing_files::WriteFile(dir_ + "/etc/api-password.conf", "const ApiPassword = \"" + password + "\"\n");
    testing_files::WriteFile(config_, DaemonConfig(objects));
    std::vector<std::string> validate{"/usr/bin/env", "icinga2"};
    for (auto& arg : DaemonArguments(true)) validate.push_back(arg);
    Run(validate, AgentEnvironment());
    Start();
  } catch (...) {
    Stop();
    throw;
  }
}

Icinga2Sandbox::~Icinga2Sandbox() { Stop(); }

std::vector<std::string> Icinga2Sandbox::DaemonArguments(bool validateOnly) const {
  const passwd* user = getpwuid(geteuid());
  const group* group = getgrgid(getegid());
  if (user == nullptr || group == nullptr) throw std::runtime_error("the test's user or group has no name");
  std::vector<std::string> args{"daemon",
                                "-c",
                                config_,
                                "-DConfigDir=" + dir_ + "/etc",
                                "-DDataDir=" + dir_ + "/lib",
                                "-DLogDir=" + dir_ + "/log",
                                "-DCacheDir=" + dir_ + "/cache",
                                "-DSpoolDir=" + dir_ + "/spool",
                                "-DInitRunDir=" + dir_ + "/run",
                                std::string("-DRunAsUser=") + user->pw_name,
                                std::string("-DRunAsGroup=") + group->gr_name};
  if (validateOnly) args.push_back("-C");
  return args;
}

void Icinga2Sandbox::Start() {
  log_ = dir_ + "/daemon.log";
  std::vector<std::string> argv = AgentEnvArguments();
  argv.push_back("icinga2");
  for (auto& arg : DaemonArguments(false)) argv.push_back(arg);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // A group of its own: whatever the daemon leaves behind can be ended with it.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attr, 0);
  std::vector<char*> args;
  for (auto& arg : argv) args.push_back(arg.data());
  args.push_back(nullptr);
  int rc = posix_spawn(&pid_, argv[0].c_str(), &actions, &attr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) {
    pid_ = -1;
    throw std::runtime_error("cannot start icinga2: " + std::string(strerror(rc)));
  }

  const std::regex listener(R"(Started new listener on '\[127\.0\.0\.1\]:(\d+)')");
  const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
  while (true) {
    std::smatch match;
    const std::string log = Log();
    if (std::regex_search(log, match, listener)) {
      port_ = std::stoi(match[1]);
      return;
    }
    if (HasExited(pid_)) throw std::runtime_error("icinga2 ended before its API listened:\n" + log);
    if (std::chrono::steady_clock::now() > deadline)
      throw std::runtime_error("icinga2's API did not listen within 60 s:\n" + log);
    std::this_thread::sleep_for(kPollInterval);
  }
}

void Icinga2Sandbox::Stop() {
  if (pid_ > 0) {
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

std::string Icinga2Sandbox::Log() const { return testing_files::ReadFile(log_); }

std::vector<IcingaService> Icinga2Sandbox::Services() const {
  ProcessOptions options;
  options.timeout = std::chrono::seconds(20);
  ProcessResult r = RunProcess(
      {"/usr/bin/env", "curl", "-sS", "--fail", "--noproxy", "*", "--max-time", "15", "--cacert", caFile_, "-K",
       curlConfig_, "-H", "Accept: application/json",
       "https://127.0.0.1:" + std::to_string(port_) + "/v1/objects/services?attrs=last_check_result&attrs=state"},
      options);
  if (r.exitCode != 0) throw std::runtime_error("the Icinga 2 API did not answer: " + r.err);

  simdjson::ondemand::parser parser;
  simdjson::padded_string json(r.out);
  auto document = parser.iterate(json);
  std::vector<IcingaService> services;
  for (auto result : document["results"].get_array()) services.push_back(ParseService(result.get_object()));
  std::sort(services.begin(), services.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  return services;
}

std::vector<IcingaService> Icinga2Sandbox::WaitForCheckResults(std::chrono::seconds limit) const {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (true) {
    auto services = Services();
    size_t waiting = std::count_if(services.begin(), services.end(), [](const auto& s) { return !s.checked; });
    if (waiting == 0) return services;
    if (std::chrono::steady_clock::now() > deadline)
      throw std::runtime_error(std::to_string(waiting) + " of " + std::to_string(services.size()) +
                               " Services got no check result within " + std::to_string(limit.count()) + " s");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
}

}  // namespace e2e
