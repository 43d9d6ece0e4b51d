/*
 * Prepares a throwaway Icinga 2 node in a scratch folder: the constructor writes a certificate,
 * then one configuration file, and only then starts the daemon that reads both. Waiting for
 * results is left to the daemon object, with a count of unfinished Services as the condition.
 */
#include "icinga2_sandbox.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "process.h"
#include "scratch_files.h"

namespace e2e {
namespace {

// Certificate file names, its CN and subjectAltName, and the NodeName constant all use this value,
// so they stay in agreement.
constexpr const char* kNodeName = "icinga2-sandbox";

// A self-signed certificate for the node, standing in as its own CA.
void MakeCertificate(const std::string& certs) {
  const std::string base = certs + "/" + kNodeName;
  ProcessResult r =
      RunProcess({"/usr/bin/env", "openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", base + ".key",
                  "-out", base + ".crt", "-days", "2", "-subj", std::string("/CN=") + kNodeName, "-addext",
                  std::string("subjectAltName=DNS:") + kNodeName});
  if (r.exitCode != 0) throw std::runtime_error("openssl failed:\n" + r.out + r.err);
  // copy_file throws if ca.crt already exists, so each sandbox needs a fresh folder.
  std::filesystem::copy_file(base + ".crt", certs + "/ca.crt");
}

// This node with its API for the test and the checker; NodeName comes first.
constexpr const char* kDaemonConfig = R"(
const ZoneName = NodeName
include <itl>
object Endpoint NodeName { }
object Zone ZoneName { endpoints = [ NodeName ] }
object ApiListener "api" {
  bind_host = "127.0.0.1"
  bind_port = 0
}
object CheckerComponent "checker" { }
)";

}  // namespace

// scratch_ is declared before daemon_, so the folder exists when daemon_ takes its path and
// outlives it on destruction.
Icinga2Sandbox::Icinga2Sandbox(const std::string& objects) : daemon_(scratch_.path(), kNodeName) {
  MakeCertificate(daemon_.CertsDir());
  // Order matters: ZoneName is derived from NodeName, and objects comes last to build on
  // everything before it.
  testing_files::WriteFile(daemon_.ConfigFile(), "const NodeName = \"" + std::string(kNodeName) + "\"\n" +
                                                     daemon_.ApiUserConfig() + kDaemonConfig + "include \"" +
                                                     SourceDir() + "/icinga2/orvasse.conf\"\n" + objects);
  daemon_.Start();
}

std::vector<IcingaService> Icinga2Sandbox::WaitForCheckResults(std::chrono::seconds limit) const {
  // With five Services and three checked this returns 2; an empty list gives 0.
  return daemon_.WaitForServices(limit, [](const std::vector<IcingaService>& services) {
    return static_cast<size_t>(
        std::count_if(services.begin(), services.end(), [](const auto& s) { return !s.checked; }));
  });
}

}  // namespace e2e
