/*
 * Turns what a probe of an ingress host saw into the text and status of one report line.
 * JudgeCertificate and JudgeHttpResponse write to the same SubjectReport, and the second reads the
 * status the first left there, so the certificate has to be judged before the answer. Neither sets
 * the status back to OK, so a finding stays until a later one replaces it. Expiry is compared as
 * 128-bit nanosecond counts, while the days shown in the texts are a double.
 */
#include "commands/ingress_judgement.h"

#include <limits>

#include "ic2annotations/annotations.h"
#include "icinga2/report_subject.h"
#include "probe/certificate.h"
#include "probe/http_get.h"
#include "support/go_atoi.h"
#include "support/printf.h"
#include "support/rfc_time.h"

namespace commands {
namespace {

constexpr int64_t kNanosPerSecond = 1'000'000'000;
constexpr int64_t kNanosPerHour = 3'600'000'000'000;

// An int64_t count of nanoseconds reaches only about 292 years from the epoch. A certificate dated
// to the year 9999 needs about 2.5e20, so the seconds are widened before they are multiplied.
__int128 Nanos(support::Timestamp t) { return static_cast<__int128>(t.unixSeconds) * kNanosPerSecond + t.nanos; }

// now plus whole days of 24 hours, exactly, whatever the size of days.
__int128 NanosAfterDays(support::Timestamp now, int64_t days) {
  // The cast comes first so that the whole product is computed in 128 bits; in 64 bits a threshold
  // above 106,751 days would overflow.
  return Nanos(now) + static_cast<__int128>(days) * 24 * kNanosPerHour;
}

}  // namespace

icinga2::Status httpCodeToIcingaStatusCode(int64_t statusCode) {
  if ((statusCode >= 100 && statusCode <= 399) || statusCode == 401 || statusCode == 403) return icinga2::STATUS_OK;
  return icinga2::STATUS_CRITICAL;
}

double ExpiresInDays(support::Timestamp notAfter, support::Timestamp now) {
  __int128 difference = Nanos(notAfter) - Nanos(now);
  // Clamped before narrowing: a plain cast of a far-off date could wrap to a negative number and
  // make a valid certificate look expired.
  int64_t nanos = difference > std::numeric_limits<int64_t>::max()   ? std::numeric_limits<int64_t>::max()
                  : difference < std::numeric_limits<int64_t>::min() ? std::numeric_limits<int64_t>::min()
                                                                     : static_cast<int64_t>(difference);
  // Whole hours and the remainder are converted separately, which keeps the fraction precise for
  // large values. Integer division truncates toward zero, so both parts carry the same sign: 90
  // minutes past expiry gives -1 and -0.5 hours, or -0.0625 days.
  double hours = static_cast<double>(nanos / kNanosPerHour) + static_cast<double>(nanos % kNanosPerHour) / 3.6e12;
  return hours / 24;
}

std::string FormatAnnotationMap(const std::map<std::string, std::string>& annotations) {
  std::string text = "map[";
  for (const auto& [key, value] : annotations) {
    // Four is the length of "map[" alone, so the first entry gets no space before it. An empty map
    // gives "map[]".
    if (text.size() > 4) text += ' ';
    text += key + ":" + value;
  }
  return text + "]";
}

std::string ConnectUri(const std::string& hostname, bool isTlsHost, const std::optional<std::string>& requestPath) {
  std::string uri = (isTlsHost ? "https://" : "http://") + hostname;
  // A path that is present but empty still adds "/"; only a missing one leaves the host bare.
  if (requestPath) uri += requestPath->starts_with("/") ? *requestPath : "/" + *requestPath;
  return uri;
}

bool JudgeCertificate(icinga2::SubjectReport& line, const probe::LeafCertificate& leaf, support::Timestamp now,
                      const ExpiryThresholds& thresholds, bool ignoreExpired) {
  double expiresInDays = ExpiresInDays(leaf.notAfter, now);
  std::string expiresTextDesc = expiresInDays > 0
                                    ? support::Sprintf("Certificate expires in %.2f days.", expiresInDays)
                                    : support::Sprintf("Certificate expired %.2f ago days.", expiresInDays);
  line.Description += support::Sprintf("Issuer: %s\n", leaf.issuer.c_str());
  line.Description += support::Sprintf("Expires on: %s\n", support::FormatRfc850Utc(leaf.notAfter).c_str());
  line.Description += support::Sprintf("%s\n", expiresTextDesc.c_str());
  // The description lines are already in place, but the status and summary stay as they were, and
  // the probe goes on even when the certificate has expired.
  if (ignoreExpired) return true;

  __int128 notAfter = Nanos(leaf.notAfter);
  // Critical is tested first because 10 days left is below both default limits. The comparison is
  // strict: exactly 14 days left is a Warning, not Critical. It uses the exact nanoseconds and not
  // expiresInDays, which is clamped.
  if (notAfter < NanosAfterDays(now, thresholds.criticalDays)) {
    line.IC2Status = icinga2::STATUS_CRITICAL;
    line.AppendToSummary(expiresTextDesc);
  } else if (notAfter < NanosAfterDays(now, thresholds.warningDays)) {
    line.IC2Status = icinga2::STATUS_WARNING;
    line.AppendToSummary(expiresTextDesc);
  }
  // A certificate that is only close to its expiry still returns true, so the caller can go on to
  // the GET with the Warning or Critical kept on the line.
  return expiresInDays >= 0;
}

void JudgeHttpResponse(icinga2::SubjectReport& line, const probe::HttpGetResult& result,
                       const std::optional<std::string>& expectedStatusCode) {
  // Without a response there is no code to compare, so the annotation is not even parsed here.
  if (!result.response) {
    line.IC2Status = icinga2::STATUS_CRITICAL;
    line.AppendToSummary(support::Sprintf("Failed to execute HTTP request. %s", result.error.c_str()));
    return;
  }
  const probe::HttpResponse& response = *result.response;
  line.Description += support::Sprintf("HTTP StatusCode: %lld\nHTTP Status: %s",
                                       static_cast<long long>(response.statusCode), response.status.c_str());
  if (expectedStatusCode) {
    auto expected = support::GoAtoi(*expectedStatusCode);
    if (!expected) {
      line.PrependToSummary(support::Sprintf("Value of annotation %s is not valid, was: %s",
                                             ic2annotations::AnnotationExpectedStatusCode,
                                             expectedStatusCode->c_str()));
      // The answer could not be judged: that is unknown, unless the certificate already said worse.
      if (line.IC2Status == icinga2::STATUS_OK) line.IC2Status = icinga2::STATUS_UNKNOWN;
      return;
    }
    // The annotation replaces the built-in classification: with 404 expected, a 404 is accepted
    // and a 200 is Critical. A match leaves the status alone, so a certificate Warning survives
    // it.
    if (*expected != response.statusCode) {
      line.IC2Status = icinga2::STATUS_CRITICAL;
      line.PrependToSummary(support::Sprintf("HTTP returned unexpected StatusCode=%lld, expected was=%lld",
                                             static_cast<long long>(response.statusCode),
                                             static_cast<long long>(*expected)));
    }
    return;
  }
  // Only a bad code changes the line: 302 leaves the status as it was, 404 makes it Critical.
  if (httpCodeToIcingaStatusCode(response.statusCode) == icinga2::STATUS_CRITICAL) {
    line.IC2Status = icinga2::STATUS_CRITICAL;
    line.PrependToSummary(support::Sprintf("HTTP returned error code. StatusCode=%lld Status=%s",
                                           static_cast<long long>(response.statusCode), response.status.c_str()));
  }
}

}  // namespace commands
