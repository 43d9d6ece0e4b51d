/*
 * Probes the hosts of all listed ingresses and reports on their certificates and HTTP answers.
 * CheckIngresses starts one probe per rule host on a ProbeFanOut, and each probe runs
 * checkIngressHost, which builds a line of its own. For a TLS host CheckCertificate goes first and
 * may end the probe; otherwise an HTTP request follows and JudgeHttpResponse rates it. The
 * finished report joins the container only after all probes have been waited for with Finish.
 */
#include "commands/check_ingresses.h"

#include <algorithm>
#include <chrono>
#include <optional>

#include "cli/command.h"
#include "commands/check_command.h"
#include "commands/end_run.h"
#include "commands/ingress_judgement.h"
#include "commands/options.h"
#include "commands/probe_fanout.h"
#include "common/check_data_container.h"
#include "ic2annotations/annotations.h"
#include "icinga2/perfdata.h"
#include "icinga2/report.h"
#include "kube/api/client.h"
#include "probe/http_get.h"
#include "probe/tls_dial.h"
#include "support/error.h"
#include "support/output.h"
#include "support/printf.h"

namespace commands {
namespace {

// The ingress whose probes always request this path.
constexpr const char* kCustomPathIngress = "corvadi-tools/media-serv";
constexpr const char* kCustomPath = "/index.html";

// Far beyond any useful limit, and safe from overflow in the clocks' arithmetic.
constexpr int64_t kLongestProbeTimeoutSeconds = 1'000'000;

// What the annotations of one ingress ask of its probes. Each probe reads its own copy, so
// checkIngressHost can replace the request path without touching the shared ingress.
struct ProbeSettings {
  bool annotInsecureSkipVerify = false;
  bool annotIgnoreHostnameMismatch = false;
  bool annotIgnoreExpired = false;
  std::optional<std::string> annotExpectedStatusCode;  // present, with its value
  std::optional<std::string> annotHttpRequestPath;
};

// An annotation that is present but empty yields an empty text, which differs from nullopt for an
// absent one.
std::optional<std::string> TextAnnotation(const ic2annotations::Annotations& annotations, const char* key) {
  auto it = annotations.find(key);
  if (it == annotations.end()) return std::nullopt;
  return it->second;
}

ProbeSettings ReadSettings(const ic2annotations::Annotations& annotations) {
  using namespace ic2annotations;
  // The values are matched to the fields of ProbeSettings by position. Swapping two of the
  // booleans would still compile, so keep both orders the same.
  return {IsAnnotationTrue(annotations, AnnotationInsecureSkipVerify),
          IsAnnotationTrue(annotations, AnnotationIgnoreHostnameMismatch),
          IsAnnotationTrue(annotations, AnnotationIgnoreExpired),
          TextAnnotation(annotations, AnnotationExpectedStatusCode),
          TextAnnotation(annotations, AnnotationHttpRequestPath)};
}

// "ns/ingress host": Icinga 2 takes the first "=" of an item as the end of its label, quoted or
// not, so the line's name ("ingress/hostname=host") cannot serve.
std::string ProbeLabel(const kube::Ingress& ingress, const std::string& hostname) {
  return ingress.namespace_ + "/" + ingress.name + " " + hostname;
}

std::chrono::milliseconds ProbeTimeout() {
  // The lower bound also covers callers that reach checkIngressHost without the test in
  // CheckIngresses: 0 becomes 1 second.
  return std::chrono::seconds(std::clamp<int64_t>(ingressProbeTimeoutSeconds, 1, kLongestProbeTimeoutSeconds));
}

// The certificate step. Returns false when the probe ends with it; tls then holds the
// connection, which stays open until the probe returns.
bool CheckCertificate(icinga2::SubjectReport& line, const std::string& label, const std::string& hostname,
                      const ProbeSettings& settings, std::optional<probe::TlsConnection>& tls) {
  // Both time limits get the full value, not a share of it: with the default of 10, each of them
  // is 10 seconds.
  auto dial = probe::DialTls(hostname, {settings.annotInsecureSkipVerify, ProbeTimeout(), ProbeTimeout()});
  if (!dial.connection) {
    line.IC2Status = icinga2::STATUS_CRITICAL;
    line.Summary = support::Sprintf("Connection failed. Server is unavailable or doesn't support SSL certificate: %s",
                                    dial.error.c_str());
    return false;
  }
  tls = std::move(dial.connection);
  // The annotation waives only the name comparison; the expiry is still measured and judged below.
  if (!settings.annotIgnoreHostnameMismatch) {
    if (auto mismatch = tls->VerifyHostname(hostname)) {
      line.Summary = support::Sprintf("Hostname doesn't match with certificate: %s", mismatch->c_str());
      line.IC2Status = icinga2::STATUS_CRITICAL;
      return false;
    }
  }
  ExpiryThresholds thresholds{ingressCertificateExpiresThresholdWarningDays,
                              ingressCertificateExpiresThresholdCriticalDays};
  const support::Timestamp now = support::Now();
  // Recorded before the judgement, so the graph gets its value whatever the verdict. In the plugin
  // range syntax "21:" means that values below 21 raise the alert, which suits a number of days
  // that counts down.
  line.Perfdata.push_back({.label = label + " certificate days",
                           .value = icinga2::PerfdataNumber(ExpiresInDays(tls->Leaf().notAfter, now)),
                           .warning = std::to_string(thresholds.warningDays) + ":",
                           .critical = std::to_string(thresholds.criticalDays) + ":"});
  // The answer decides whether checkIngressHost goes on to the HTTP request.
  return JudgeCertificate(line, tls->Leaf(), now, thresholds, settings.annotIgnoreExpired);
}

}  // namespace

void RegisterCheckIngressesCmd(cli::Command& checkCmd) {
  // The returned reference lets the options be added to this command alone, not to the parent that
  // all checks share.
  cli::Command& IngressesCmd = AddCheckCommand(checkCmd, "ingresses", CheckIngresses);
  IngressesCmd.AddIntOption("ingressCertificateExpiresWarningThreshold", "", 21,
                            "the threshold for certificate expiry warnings in days",
                            &ingressCertificateExpiresThresholdWarningDays);
  IngressesCmd.AddIntOption("ingressCertificateExpiresCriticalThreshold", "", 14,
                            "the threshold for certificate expiry errors in days",
                            &ingressCertificateExpiresThresholdCriticalDays);
  IngressesCmd.AddIntOption("ingressProbeTimeout", "", 10,
                            "the time limit in seconds for each step of a host probe: connect, TLS handshake, "
                            "HTTP exchange",
                            &ingressProbeTimeoutSeconds);
}

void CheckIngresses(common::CheckDataContainer& checks) {
  // Refused before the namespaces are read, so a bad value costs no request.
  if (ingressProbeTimeoutSeconds < 1)
    EndRunWithError(support::Sprintf("invalid value %lld for --ingressProbeTimeout: must be at least 1 second",
                                     static_cast<long long>(ingressProbeTimeoutSeconds)));
  auto checkReport = NewCheckReport("Ingresses");
  // Before the fan-out, which alone writes the report from then on.
  auto namespaces = checks.GetNamespaces(*checkReport);
  ProbeFanOut fanOut(*checkReport, checks.IncludeOk);
  try {
    // Kept in a variable so that it lives until the loops are done; an unnamed result would be
    // destroyed at the end of this statement.
    auto prefetch = checks.Client->PrefetchLists(kube::NamespacedList::Ingresses, namespaces);
    for (const auto& ns : namespaces) {
      for (auto& listed : checks.Client->ListIngresses(ns.name)) {
        // Shared read-only by every probe of this ingress.
        auto ingress = std::make_shared<const kube::Ingress>(std::move(listed));
        for (const auto& host : ingress->ruleHosts) {
          // The texts must be equal for the host to be probed over TLS. Any other rule host skips
          // the certificate step.
          bool isTlsHost =
              std::find(ingress->tlsHosts.begin(), ingress->tlsHosts.end(), host) != ingress->tlsHosts.end();
          // The probe may run after the loops have moved on, so it holds copies of the host, the
          // flag and the shared pointer, which keeps the ingress alive. The container is captured
          // by reference and must outlive the probes.
          fanOut.Start([&checks, ingress, host, isTlsHost]() -> std::unique_ptr<icinga2::SubjectReport> {
            return checkIngressHost(checks, *ingress, host, isTlsHost);
          });
        }
      }
    }
  } catch (const support::Error& e) {
    // At once, with probes still in flight: their lines are of no use without the rest.
    EndRunWithError(e.what());
  }
  // This must come before the report is moved away, because the fan-out holds a reference to it
  // and writes the probes' lines there.
  fanOut.Finish();
  checks.GetReport().AddCheckReport(std::move(checkReport));
}

// Returns the line for one host, or null when the ingress is annotated to be ignored. The
// container is not used, so the probe depends only on the ingress, the host and the option
// variables.
std::unique_ptr<icinga2::SubjectReport> checkIngressHost(common::CheckDataContainer&, const kube::Ingress& ingress,
                                                         const std::string& hostname, bool isTlsHost) {
  auto line = std::make_unique<icinga2::SubjectReport>();
  line->Name = ingress.name + "/hostname=" + hostname;
  line->Type = "Ingress";
  line->Namespace = ingress.namespace_;

  ProbeSettings settings = ReadSettings(ingress.annotations);
  if (Verbose)
    line->Description += support::Sprintf("annotations: %s\n", FormatAnnotationMap(ingress.annotations).c_str());
  if (ingress.namespace_ + "/" + ingress.name == kCustomPathIngress) {
    if (Verbose) support::WriteStdout("adding custom path ...\n");
    // This replaces a path that the ingress may have set by annotation.
    settings.annotHttpRequestPath = kCustomPath;
  }
  // Tested before the first connection, so an ignored ingress causes no traffic.
  if (ic2annotations::IsAnnotationIgnore(ingress.annotations)) return nullptr;

  std::optional<probe::TlsConnection> tls;
  // A false result means that the line already carries its verdict, so it is returned without the
  // HTTP request and without a response time.
  if (isTlsHost && !CheckCertificate(*line, ProbeLabel(ingress, hostname), hostname, settings, tls)) return line;

  std::string connectUri = ConnectUri(hostname, isTlsHost, settings.annotHttpRequestPath);
  // The steady clock is immune to changes of the system time. The span covers the whole HttpGet
  // call but not the certificate step before it.
  const auto started = std::chrono::steady_clock::now();
  auto result = probe::HttpGet(connectUri, {settings.annotInsecureSkipVerify, ProbeTimeout(), ProbeTimeout()});
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
  // The time is recorded before the result is looked at, so a failed request also leaves a value:
  // the seconds until it gave up.
  line->Perfdata.push_back({.label = ProbeLabel(ingress, hostname) + " response time",
                            .value = icinga2::PerfdataNumber(took.count()),
                            .unit = "s",
                            .min = "0"});
  JudgeHttpResponse(*line, result, settings.annotExpectedStatusCode);
  return line;
}

}  // namespace commands
