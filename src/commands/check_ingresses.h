#pragma once
// Ingresses: every host named in an ingress rule, probed over TLS (hosts listed under the
// ingress's spec.tls) and HTTP, up to ten probes at once.
#include <memory>
#include <string>

namespace cli {
class Command;
}
namespace common {
struct CheckDataContainer;
}
namespace icinga2 {
struct SubjectReport;
}
namespace kube {
struct Ingress;
}

namespace commands {

void RegisterCheckIngressesCmd(cli::Command& checkCmd);
void CheckIngresses(common::CheckDataContainer& checks);

// Probes one rule's host; returns its line, or none for an ignored ingress. Never throws for
// what it meets on the network: failures become the line's status and summary.
std::unique_ptr<icinga2::SubjectReport> checkIngressHost(common::CheckDataContainer& checks,
                                                         const kube::Ingress& ingress, const std::string& hostname,
                                                         bool isTlsHost);

}  // namespace commands
