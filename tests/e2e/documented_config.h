#pragma once
// The Icinga 2 configuration that docs/icinga2.md prints and the Icinga 2 tests load unchanged,
// so that the guide cannot drift from what works.
#include <string>
#include <vector>

namespace e2e {

// The block that follows the marker `<!-- the Icinga 2 tests load the next block: NAME -->`
// on the page; throws when the page has lost it.
std::string DocumentedBlock(const std::string& name);

// The templates the documented rules import, with results every second. Host checks play no
// part in the tests.
inline constexpr const char* kTestTemplates = R"(
template Host "generic-host" {
  check_command = "dummy"
}
template Service "generic-service" {
  max_check_attempts = 1
  check_interval = 1s
  retry_interval = 1s
}
)";

// The checks the documented rules give every cluster Host, one Service each.
inline const std::vector<std::string> kClusterChecks = {
    "daemonsets", "deployments", "ingresses",   "jobs",         "nodes",         "pods",
    "pvcs",       "pvs",         "replicasets", "statefulsets", "velerobackups", "veleroschedules"};

}  // namespace e2e
