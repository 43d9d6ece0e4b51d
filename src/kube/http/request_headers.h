#pragma once
// The headers of every API request: content negotiation, credentials, impersonation.
#include <string>
#include <vector>

#include "kube/config/config.h"

namespace kube {

// The User-Agent in the Go client's form, "orvasse/v1.4.0 (linux/amd64) kubernetes/abc1234",
// from the program's name and its build's version (v0.0.0 and "unknown" when the build
// carries none).
std::string UserAgent(const std::string& program, const std::string& gitTag, const std::string& gitCommit);

// "Accept", then "Authorization" from the bearer token (when not empty) or else basic
// credentials, then the impersonation headers. Throws support::Error with the cause alone
// (`net/http: invalid header field value for "Authorization"`) when a value holds control
// characters; never the value itself.
std::vector<std::string> RequestHeaders(const Config& config, const std::string& bearerToken);

}  // namespace kube
