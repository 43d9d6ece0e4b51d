#pragma once
// One real Icinga 2 daemon for a test, in a folder of its own: the configuration validated, the
// process started in the agent environment, in a group of its own that is ended with it, and
// its REST API on the loopback address read back with an API user.
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace e2e {

// One Service as Icinga 2 holds it.
struct IcingaService {
  std::string name;  // "host!service"
  int state = -1;
  bool reachable = true;  // false while a Dependency's parent fails
  bool checked = false;   // whether a check result has arrived; the fields below come from it
  int exitStatus = -1;
  std::string output;
  std::string checkSource;           // the endpoint that ran the check
  std::vector<std::string> command;  // the command line Icinga 2 ran
  std::vector<std::string> performanceData;
};

class Icinga2Daemon {
 public:
  // The daemon of the Endpoint name (its certificate's name), whose folders are below dir: the
  // configuration dir/etc/icinga2.conf (its zones in dir/etc/zones.d), the certificates in
  // dir/lib/certs, written by the caller before Start.
  Icinga2Daemon(std::string dir, std::string name);
  // Stops the daemon and every process it started.
  ~Icinga2Daemon();
  Icinga2Daemon(const Icinga2Daemon&) = delete;
  Icinga2Daemon& operator=(const Icinga2Daemon&) = delete;

  const std::string& dir() const { return dir_; }
  std::string ConfigFile() const { return dir_ + "/etc/icinga2.conf"; }
  std::string ZonesDir() const { return dir_ + "/etc/zones.d"; }
  std::string CertsDir() const { return dir_ + "/lib/certs"; }

  // Configuration that declares the API user the test reads with (the constant ApiUserName
  // names it). Its password has a file of its own, so that no excerpt of a configuration
  // error shows it.
  std::string ApiUserConfig();

  // Runs `icinga2 args...` with this daemon's folders and the test's user and group (pki and
  // validation) and returns its standard output; throws with Icinga's own words when it fails.
  std::string Icinga2(const std::vector<std::string>& args) const;
  // Validates the configuration, starts the daemon and waits for its API to listen.
  void Start();
  // Starts argv instead, a program that runs the daemon in the foreground (its output is the
  // log), with the given VAR=value environment, and waits for the API.
  void StartProgram(const std::vector<std::string>& environment, const std::vector<std::string>& argv);
  void Stop();

  int port() const { return port_; }
  // What the daemon has logged so far, to explain a failure.
  std::string Log() const;

  // The JSON answer of a GET of path (/v1/...) on the API.
  std::string Get(const std::string& path) const;
  // Every Service, sorted by name.
  std::vector<IcingaService> Services() const;
  // Every Service once waiting (the count of those not yet as wanted) is zero; throws when that
  // takes longer than limit.
  std::vector<IcingaService> WaitForServices(
      std::chrono::seconds limit, const std::function<size_t(const std::vector<IcingaService>&)>& waiting) const;

 private:
  std::vector<std::string> Defines() const;
  void Spawn(const std::vector<std::string>& argv);

  std::string dir_;
  std::string name_;
  std::string log_;
  std::string curlConfig_;
  int port_ = 0;
  pid_t pid_ = -1;
};

// Whether the icinga2 program is installed.
bool Icinga2Installed();

}  // namespace e2e
