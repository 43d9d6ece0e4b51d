#pragma once
// The rules that turn what an ingress host probe saw into its line: certificate expiry,
// HTTP status, and the texts they add.
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "icinga2/status.h"
#include "support/timestamp.h"

namespace icinga2 {
struct SubjectReport;
}
namespace probe {
struct HttpGetResult;
struct LeafCertificate;
}  // namespace probe

namespace commands {

// OK for 100..399, 401 and 403; Critical for anything else.
icinga2::Status httpCodeToIcingaStatusCode(int64_t statusCode);

// Days from now until notAfter; negative once passed. The difference saturates at about
// 292 years either way.
double ExpiresInDays(support::Timestamp notAfter, support::Timestamp now);

// "map[a:1 b:2]": entries in ascending byte order of their keys.
std::string FormatAnnotationMap(const std::map<std::string, std::string>& annotations);

// "https://" or "http://", the host, then the request path ("/" put in front unless it starts with one).
std::string ConnectUri(const std::string& hostname, bool isTlsHost, const std::optional<std::string>& requestPath);

struct ExpiryThresholds {
  int64_t warningDays = 21;
  int64_t criticalDays = 14;
};

// Adds the certificate's three description lines and, unless ignoreExpired, judges its expiry
// against the thresholds. False when the probe ends here (an expired certificate).
bool JudgeCertificate(icinga2::SubjectReport& line, const probe::LeafCertificate& leaf, support::Timestamp now,
                      const ExpiryThresholds& thresholds, bool ignoreExpired);

// Judges the outcome of the GET: a failed request, the expected status code when the
// annotation asks for one, the built-in classification otherwise.
void JudgeHttpResponse(icinga2::SubjectReport& line, const probe::HttpGetResult& result,
                       const std::optional<std::string>& expectedStatusCode);

}  // namespace commands
