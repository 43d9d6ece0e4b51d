#pragma once
// The headers of every API request: content negotiation, credentials, impersonation.
#include <string>
#include <vector>

#include "kube/config.h"

namespace kube {

// The User-Agent: "orvasse/v1.4.0 (linux/amd64) kubernetes/abc1234", from the build's
// version (v0.0.0 and "unknown" when the build carries none).
std::string UserAgent();

// "Accept", then "Authorization" from the bearer token (when not empty) or else basic
// credentials, then the impersonation headers. Throws support::Error with the cause alone
// (`net/http: invalid header field value for "Authorization"`) when a value holds control
// characters; never the value itself.
std::vector<std::string> RequestHeaders(const Config& config, const std::string& bearerToken);

}  // namespace kube
