#pragma once
// A real Icinga 2 daemon for one test, in a folder of its own: the checker, and the REST API on
// 127.0.0.1 (self-signed certificate, one read-only API user) to read back what it saw.
// orvasse's check commands come from icinga2/orvasse.conf of the checkout, unchanged.
#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "scratch_files.h"

namespace e2e {

// One Service as Icinga 2 holds it.
struct IcingaService {
  std::string name;  // "host!service"
  int state = -1;
  bool checked = false;  // whether a check result has arrived; the fields below come from it
  int exitStatus = -1;
  std::string output;
  std::vector<std::string> command;  // the command line Icinga 2 ran
  std::vector<std::string> performanceData;
};

class Icinga2Sandbox {
 public:
  // Whether the icinga2 program is installed.
  static bool Installed();

  // Loads orvasse.conf and then objects (Hosts, Services, templates; the constants NodeName and
  // ZoneName name this node's Endpoint and Zone), validates the configuration with
  // `icinga2 daemon -C`, starts the daemon in the agent environment and waits for its API.
  // Throws with Icinga's own words when any of it fails.
  explicit Icinga2Sandbox(const std::string& objects);
  // Stops the daemon and every process it started, and removes the folder.
  ~Icinga2Sandbox();
  Icinga2Sandbox(const Icinga2Sandbox&) = delete;
  Icinga2Sandbox& operator=(const Icinga2Sandbox&) = delete;

  // Every Service, sorted by name.
  std::vector<IcingaService> Services() const;
  // Every Service once each has a check result; throws when that takes longer than limit.
  std::vector<IcingaService> WaitForCheckResults(std::chrono::seconds limit) const;

  // What the daemon has logged so far, to explain a failure.
  std::string Log() const;

 private:
  std::vector<std::string> DaemonArguments(bool validateOnly) const;
  void Start();
  void Stop();

  testing_files::ScratchDir scratch_{"orvasse-icinga2"};
  std::string dir_ = scratch_.path();
  std::string config_;
  std::string log_;
  std::string curlConfig_;
  std::string caFile_;
  int port_ = 0;
  pid_t pid_ = -1;
};

}  // namespace e2e
