#pragma once
// The ExecCredential documents exchanged with an exec credential plugin.
#include <optional>
#include <string>
#include <string_view>

#include "kube/config/config.h"
#include "support/timestamp.h"

namespace kube {

// The KUBERNETES_EXEC_INFO value: compact JSON and a line feed, with the cluster's
// details when the plugin asks for them.
std::string ExecCredentialRequest(const Config& config, bool interactive);

struct ExecCredentialStatus {
  std::string token;
  std::string certPem;
  std::string keyPem;
  std::optional<support::Timestamp> expiry;
};

// Reads what the plugin printed (JSON or YAML) and checks it in the Go client's order:
// decoding, API version, status, token or certificate pair. Throws support::Error with
// the cause ("decoding stdout: ...", "exec plugin didn't return a status field", ...).
ExecCredentialStatus DecodeExecCredential(std::string_view output, const std::string& apiVersion);

}  // namespace kube
