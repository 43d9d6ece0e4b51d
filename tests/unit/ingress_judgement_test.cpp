/*
 * Turns certificate dates and HTTP results into Icinga reports and compares status, summary and
 * description exactly. A fixed time, kNow, is passed in, so no result depends on when the tests
 * run. JudgeCertificate and JudgeHttpResponse both edit the SubjectReport they are given, and the
 * first also returns whether to go on. The second has to respect a status and summary already
 * there, which its table supplies as the "before" values.
 */
#include "commands/ingress_judgement.h"

#include <gtest/gtest.h>

#include "icinga2/report_subject.h"
#include "probe/certificate.h"
#include "probe/http_get.h"

using namespace commands;
using icinga2::STATUS_CRITICAL;
using icinga2::STATUS_OK;
using icinga2::STATUS_UNKNOWN;
using icinga2::STATUS_WARNING;
using support::Timestamp;

namespace {

constexpr int64_t kDay = 86400;
const Timestamp kNow{1767225600, 250000000};  // 2026-01-01T00:00:00.25Z

// Shifts kNow and carries full seconds: After(-1, 999999999) has 250000000 + 999999999 =
// 1249999999 ns, which gives one second back and leaves 249999999, one nanosecond before kNow. The
// sum must not be negative, since % would keep the minus sign, so nanos may go down to -250000000.
Timestamp After(int64_t seconds, int32_t nanos = 0) {
  int64_t n = kNow.nanos + nanos;
  return {kNow.unixSeconds + seconds + n / 1000000000, static_cast<int32_t>(n % 1000000000)};
}

probe::LeafCertificate Leaf(Timestamp notAfter) { return {notAfter, "CN=Test CA,O=Tests"}; }

// An answer has a response and no error text; a failed request is the reverse, nullopt plus a
// message.
probe::HttpGetResult Answer(int64_t code, std::string status) {
  return {probe::HttpResponse{code, std::move(status)}, ""};
}

}  // namespace

TEST(HttpCodeToIcingaStatusCode, AcceptsInformationalSuccessRedirectsAndAuth) {
  // 100 and 399 are the edges of the accepted range; 401 and 403 are accepted besides.
  for (int64_t code : {100, 200, 204, 302, 399, 401, 403})
    EXPECT_EQ(httpCodeToIcingaStatusCode(code), STATUS_OK) << code;
  for (int64_t code : {0, 99, 400, 402, 404, 500, 503, 600, -1})
    EXPECT_EQ(httpCodeToIcingaStatusCode(code), STATUS_CRITICAL) << code;
}

TEST(ExpiresInDays, WholeHoursPlusRemainderAndSaturation) {
  EXPECT_DOUBLE_EQ(ExpiresInDays(After(15 * kDay), kNow), 15.0);
  EXPECT_DOUBLE_EQ(ExpiresInDays(After(-84 * 3600), kNow), -3.5);
  // 5400 s is one whole hour plus 1800 s, so 1.5 hours or 0.0625 days.
  EXPECT_DOUBLE_EQ(ExpiresInDays(After(5400), kNow), 1.5 / 24);
  EXPECT_DOUBLE_EQ(ExpiresInDays(After(0, 1), kNow), 1 / 3.6e12 / 24);
  EXPECT_DOUBLE_EQ(ExpiresInDays(After(-1, 999999999), kNow), -1 / 3.6e12 / 24);
  // Beyond about 292 years the difference stops growing.
  EXPECT_DOUBLE_EQ(ExpiresInDays({253402300799, 0}, kNow), (2562047.0 + 2836854775807.0 / 3.6e12) / 24);
  // The stops are the int64 limits in nanoseconds: 2562047 hours take up 9223369200000000000 and
  // 2836854775807 remain. The negative side reaches one nanosecond further, hence 808.
  EXPECT_DOUBLE_EQ(ExpiresInDays({-62135596800, 0}, kNow), -(2562047.0 + 2836854775808.0 / 3.6e12) / 24);
}

TEST(FormatAnnotationMap, SortedKeyValuePairs) {
  EXPECT_EQ(FormatAnnotationMap({}), "map[]");
  // Keys sort by byte, so Z comes before a; blanks and colons inside keys and values are not
  // escaped.
  EXPECT_EQ(FormatAnnotationMap({{"orvasse/ignore", "true"}, {"Zeta", ""}, {"a b", "x:y"}}),
            "map[Zeta: a b:x:y orvasse/ignore:true]");
}

TEST(ConnectUri, SchemeHostAndPath) {
  EXPECT_EQ(ConnectUri("a.example", true, std::nullopt), "https://a.example");
  EXPECT_EQ(ConnectUri("a.example", false, std::nullopt), "http://a.example");
  // A slash is put before a path that lacks one and not doubled when present; nullopt adds none.
  EXPECT_EQ(ConnectUri("a.example", false, "health"), "http://a.example/health");
  EXPECT_EQ(ConnectUri("a.example", false, "/health"), "http://a.example/health");
  EXPECT_EQ(ConnectUri("a.example", true, ""), "https://a.example/");
  EXPECT_EQ(ConnectUri("", false, std::nullopt), "http://");
}

TEST(JudgeCertificate, ThresholdsAndExpiry) {
  struct Case {
    const char* what;
    Timestamp notAfter;
    // Warning days come first, then critical days, and the comparison is strict: with {21, 14},
    // exactly 21 days left is OK and exactly 14 is still a warning. With {10, 14} no room is left
    // for a warning, so 12 days is critical and 15 is OK. INT64_MAX days would overflow if
    // multiplied out to seconds, yet has to act as a limit above 30 days.
    ExpiryThresholds thresholds;
    bool ignoreExpired;
    icinga2::Status wantStatus;
    const char* wantSummary;
    // False when notAfter lies before kNow and expiry is not ignored, whatever the thresholds say:
    // {-30, -20} gives OK for a certificate that expired three days ago but still stops. At
    // exactly kNow it is true, though the summary already says expired.
    bool wantGoOn;
  } cases[] = {
      {"plenty left", After(30 * kDay), {21, 14}, false, STATUS_OK, "", true},
      {"exactly on the warning date", After(21 * kDay), {21, 14}, false, STATUS_OK, "", true},
      {"a second short of it",
       After(21 * kDay - 1),
       {21, 14},
       false,
       STATUS_WARNING,
       "Certificate expires in 21.00 days.",
       true},
      {"14 days and a minute",
       After(14 * kDay + 60),
       {21, 14},
       false,
       STATUS_WARNING,
       "Certificate expires in 14.00 days.",
       true},
      {"exactly on the critical date",
       After(14 * kDay),
       {21, 14},
       false,
       STATUS_WARNING,
       "Certificate expires in 14.00 days.",
       true},
      {"13 days 23 hours",
       After(14 * kDay - 3600),
       {21, 14},
       false,
       STATUS_CRITICAL,
       "Certificate expires in 13.96 days.",
       true},
      {"expired", After(-84 * 3600), {21, 14}, false, STATUS_CRITICAL, "Certificate expired -3.50 ago days.", false},
      {"expired a moment ago",
       After(0, -1),
       {21, 14},
       false,
       STATUS_CRITICAL,
       "Certificate expired -0.00 ago days.",
       false},
      {"expiring now", kNow, {21, 14}, false, STATUS_CRITICAL, "Certificate expired 0.00 ago days.", true},
      {"expired but ignored", After(-84 * 3600), {21, 14}, true, STATUS_OK, "", true},
      {"warning at or below critical never warns",
       After(12 * kDay),
       {10, 14},
       false,
       STATUS_CRITICAL,
       "Certificate expires in 12.00 days.",
       true},
      {"between them", After(15 * kDay), {10, 14}, false, STATUS_OK, "", true},
      {"negative thresholds pass an expired one", After(-3 * kDay), {-30, -20}, false, STATUS_OK, "", false},
      {"huge thresholds do not wrap",
       After(30 * kDay),
       {INT64_MAX, INT64_MIN},
       false,
       STATUS_WARNING,
       "Certificate expires in 30.00 days.",
       true},
  };
  for (const auto& c : cases) {
    icinga2::SubjectReport line;
    bool goOn = JudgeCertificate(line, Leaf(c.notAfter), kNow, c.thresholds, c.ignoreExpired);
    EXPECT_EQ(line.IC2Status, c.wantStatus) << c.what;
    EXPECT_EQ(line.Summary, c.wantSummary) << c.what;
    EXPECT_EQ(goOn, c.wantGoOn) << c.what;
  }
}

TEST(JudgeCertificate, DescriptionLinesInOrder) {
  icinga2::SubjectReport line;
  line.Description = "annotations: map[]\n";
  // 1136214245 is 2 January 2006, 15:04:05 UTC, which lies 631011355.25 s before kNow; divided by
  // 86400 that is 7303.37 days. Ignoring expiry does not keep this line out of the description,
  // and text already there stays in front.
  JudgeCertificate(line, Leaf({1136214245, 0}), kNow, {21, 14}, true);
  EXPECT_EQ(line.Description,
            "annotations: map[]\n"
            "Issuer: CN=Test CA,O=Tests\n"
            "Expires on: Monday, 02-Jan-06 15:04:05 UTC\n"
            "Certificate expired -7303.37 ago days.\n");
}

TEST(JudgeHttpResponse, StatusRulesAndSummaryOrder) {
  struct Case {
    const char* what;
    icinga2::Status statusBefore;
    const char* summaryBefore;
    probe::HttpGetResult result;
    // The annotation's raw text. When it parses as a number, that code alone decides: 404 is OK if
    // expected, and 200 is critical if 301 was. When it does not parse, the usual code rule is
    // skipped too, so " 200" with a 500 answer ends in unknown, not critical.
    std::optional<std::string> expected;
    // An invalid annotation raises OK to unknown but leaves a warning or critical as it was.
    icinga2::Status wantStatus;
    // HTTP findings go in front of the certificate text, except a failed request, which is put
    // after it.
    const char* wantSummary;
  } cases[] = {
      {"accepted", STATUS_OK, "", Answer(200, "200 OK"), std::nullopt, STATUS_OK, ""},
      {"redirect not followed", STATUS_OK, "", Answer(302, "302 Found"), std::nullopt, STATUS_OK, ""},
      {"forbidden is fine", STATUS_WARNING, "Certificate expires in 15.00 days.", Answer(403, "403 Forbidden"),
       std::nullopt, STATUS_WARNING, "Certificate expires in 15.00 days."},
      {"error code goes first", STATUS_WARNING, "Certificate expires in 15.00 days.", Answer(500, "500 Oops"),
       std::nullopt, STATUS_CRITICAL,
       "HTTP returned error code. StatusCode=500 Status=500 Oops Certificate expires in 15.00 days."},
      {"failure goes last",
       STATUS_WARNING,
       "Certificate expires in 15.00 days.",
       {std::nullopt, "Get \"https://a\": EOF"},
       std::nullopt,
       STATUS_CRITICAL,
       "Certificate expires in 15.00 days. Failed to execute HTTP request. Get \"https://a\": EOF"},
      {"expected matches an error code", STATUS_OK, "", Answer(404, "404 Not Found"), "404", STATUS_OK, ""},
      {"expected with plus sign", STATUS_OK, "", Answer(200, "200 OK"), "+200", STATUS_OK, ""},
      {"expected differs", STATUS_OK, "", Answer(200, "200 OK"), "301", STATUS_CRITICAL,
       "HTTP returned unexpected StatusCode=200, expected was=301"},
      {"expected invalid is unknown", STATUS_OK, "", Answer(500, "500 Oops"), " 200", STATUS_UNKNOWN,
       "Value of annotation orvasse/ingress-expected-status-code is not valid, was:  200"},
      {"expected empty is invalid", STATUS_OK, "", Answer(200, "200 OK"), "", STATUS_UNKNOWN,
       "Value of annotation orvasse/ingress-expected-status-code is not valid, was: "},
      {"expected invalid keeps a warning", STATUS_WARNING, "Certificate expires in 15.00 days.", Answer(200, "200 OK"),
       "abc", STATUS_WARNING,
       "Value of annotation orvasse/ingress-expected-status-code is not valid, was: abc Certificate expires in 15.00 "
       "days."},
      {"expected invalid keeps a critical", STATUS_CRITICAL, "Certificate expires in 13.00 days.",
       Answer(200, "200 OK"), "abc", STATUS_CRITICAL,
       "Value of annotation orvasse/ingress-expected-status-code is not valid, was: abc Certificate expires in 13.00 "
       "days."},
  };
  for (const auto& c : cases) {
    icinga2::SubjectReport line;
    line.IC2Status = c.statusBefore;
    line.Summary = c.summaryBefore;
    JudgeHttpResponse(line, c.result, c.expected);
    EXPECT_EQ(line.IC2Status, c.wantStatus) << c.what;
    EXPECT_EQ(line.Summary, c.wantSummary) << c.what;
    // The report starts without a description here, and a failed request must leave it so.
    EXPECT_EQ(line.Description, c.result.response
                                    ? "HTTP StatusCode: " + std::to_string(c.result.response->statusCode) +
                                          "\nHTTP Status: " + c.result.response->status
                                    : "")
        << c.what;
  }
}
