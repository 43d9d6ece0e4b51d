#pragma once
// A real Icinga 2 daemon for one test, alone in a folder of its own: the checker, and the REST
// API on 127.0.0.1 (self-signed certificate, one read-only API user) to read back what it saw.
// orvasse's check commands come from icinga2/orvasse.conf of the checkout, unchanged.
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "icinga2_daemon.h"
#include "scratch_files.h"

namespace e2e {

class Icinga2Sandbox {
 public:
  // Whether the icinga2 program is installed.
  static bool Installed() { return Icinga2Installed(); }

  // Loads orvasse.conf and then objects (Hosts, Services, templates; the constants NodeName and
  // ZoneName name this node's Endpoint and Zone), validates the configuration with
  // `icinga2 daemon -C`, starts the daemon in the agent environment and waits for its API.
  // Throws with Icinga's own words when any of it fails.
  explicit Icinga2Sandbox(const std::string& objects);

  // Every Service, sorted by name.
  std::vector<IcingaService> Services() const { return daemon_.Services(); }
  // Every Service once each has a check result; throws when that takes longer than limit.
  std::vector<IcingaService> WaitForCheckResults(std::chrono::seconds limit) const;
  // Every Service once waiting (the count of those not yet as wanted) is zero; throws when that
  // takes longer than limit.
  std::vector<IcingaService> WaitForServices(
      std::chrono::seconds limit, const std::function<size_t(const std::vector<IcingaService>&)>& waiting) const {
    return daemon_.WaitForServices(limit, waiting);
  }

  // What the daemon has logged so far, to explain a failure.
  std::string Log() const { return daemon_.Log(); }

 private:
  testing_files::ScratchDir scratch_{"orvasse-icinga2"};
  Icinga2Daemon daemon_;
};

}  // namespace e2e
