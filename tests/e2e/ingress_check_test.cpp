// The ingress check against the simulated cluster and real TLS and HTTP servers, inside a
// private network where the test host names resolve and the test CAs are the system's roots.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <simdjson.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "ingress_hosts.h"
#include "private_ca_roots.h"
#include "private_network.h"
#include "process.h"
#include "quoted.h"
#include "scratch_files.h"
#include "simcluster.h"
#include "utc_format.h"

using testing::EndsWith;
using testing::HasSubstr;
using testing::StartsWith;
using testing_files::Quoted;

namespace {

constexpr int64_t kDay = 86400;
constexpr const char* kConnectionFailed =
    "Connection failed. Server is unavailable or doesn't support SSL certificate: ";

// An ingress made from the sample one, with the rules, TLS entries and annotations of a case.
struct TestIngress {
  std::string ns = "web";
  std::string name;
  std::vector<std::string> tlsHosts;
  std::vector<std::optional<std::string>> ruleHosts;  // none: a rule without a host
  std::map<std::string, std::string> annotations;
  std::string fixture = "ingresses/ingress-tls.json";
};

// A TLS ingress with one rule for host, named after the host's first label.
TestIngress Tls(const std::string& host, std::map<std::string, std::string> annotations = {}) {
  return {.name = host.substr(0, host.find('.')),
          .tlsHosts = {host},
          .ruleHosts = {host},
          .annotations = std::move(annotations)};
}

TestIngress Plain(const std::string& name, const std::string& host,
                  std::map<std::string, std::string> annotations = {}) {
  return {.name = name, .ruleHosts = {host}, .annotations = std::move(annotations)};
}

std::string IngressEntry(const TestIngress& ingress) {
  std::string annotations;
  for (const auto& [key, value] : ingress.annotations)
    annotations += (annotations.empty() ? "" : ", ") + Quoted(key) + ": " + Quoted(value);
  std::string tls = "null";
  if (!ingress.tlsHosts.empty()) {
    tls = "[{\"secretName\": \"tls\", \"hosts\": [";
    for (size_t i = 0; i < ingress.tlsHosts.size(); ++i) tls += (i ? ", " : "") + Quoted(ingress.tlsHosts[i]);
    tls += "]}]";
  }
  std::string rules = ingress.ruleHosts.empty() ? "null" : "[";
  for (size_t i = 0; i < ingress.ruleHosts.size(); ++i) {
    rules += i ? ", {" : "{";
    if (ingress.ruleHosts[i]) rules += "\"host\": " + Quoted(*ingress.ruleHosts[i]) + ", ";
    rules +=
        "\"http\": {\"paths\": [{\"path\": \"/\", \"pathType\": \"Prefix\", \"backend\": {\"service\": "
        "{\"name\": \"web\", \"port\": {\"number\": 80}}}}]}}";
  }
  if (!ingress.ruleHosts.empty()) rules += "]";
  return "{\"ref\": " + Quoted(ingress.fixture) + ", \"patch\": {\"metadata\": {\"name\": " + Quoted(ingress.name) +
         ", \"annotations\": {" + annotations + "}}, \"spec\": {\"tls\": " + tls + ", \"rules\": " + rules + "}}}";
}

std::string Scenario(const std::vector<TestIngress>& ingresses, const std::vector<std::string>& namespaces = {"web"},
                     const std::string& faults = "[]") {
  std::map<std::string, std::vector<std::string>> byNamespace;
  for (const auto& ingress : ingresses) byNamespace[ingress.ns].push_back(IngressEntry(ingress));
  std::string scenario = "{\"namespaces\": [";
  for (size_t i = 0; i < namespaces.size(); ++i) scenario += (i ? ", " : "") + Quoted(namespaces[i]);
  scenario += "], \"objects\": {";
  bool first = true;
  for (const auto& [ns, entries] : byNamespace) {
    scenario += std::string(first ? "" : ", ") + Quoted(ns) + ": {\"ingresses\": [";
    for (size_t i = 0; i < entries.size(); ++i) scenario += (i ? ", " : "") + entries[i];
    scenario += "]}";
    first = false;
  }
  return scenario + "}, \"faults\": " + faults + "}";
}

// Answers of the test web servers, by host or host and path.
std::string Routes(const std::string& more = "") {
  std::string routes =
      "{\"status.test/302\": {\"status\": 302, \"reason\": \"Found\"},"
      " \"status.test/399\": {\"status\": 399, \"reason\": \"Odd\"},"
      " \"status.test/401\": {\"status\": 401, \"reason\": \"Unauthorized\"},"
      " \"status.test/403\": {\"status\": 403, \"reason\": \"Forbidden\"},"
      " \"status.test/404\": {\"status\": 404, \"reason\": \"Not Found\"},"
      " \"status.test/500\": {\"status\": 500, \"reason\": \"Internal Server Error\"},"
      " \"redirect10.test\": {\"redirects\": 10},"
      " \"redirect11.test\": {\"redirects\": 11},"
      " \"loop.test\": {\"loop\": true},"
      " \"secretloop.test\": {\"loop\": true, \"loopTo\": \"http://user:hop-s3cret@secretloop.test\"},"
      " \"valid.test/bounce\": {\"status\": 302, \"location\": \"https://selfsigned.test/\"},"
      " \"plain.test/secure\": {\"status\": 301, \"location\": \"https://valid.test/\"}";
  return routes + (more.empty() ? "" : ", " + more) + "}";
}

struct Line {
  std::string name, ns, summary, description;
  int64_t status = -1;
};

std::string Text(simdjson::ondemand::object& o, const char* key) {
  return std::string(std::string_view(o[key].get_string().value()));
}

// The lines of the JSON report, after any progress lines.
std::vector<Line> ParseLines(const std::string& out) {
  auto start = out.find("{\n");
  if (start == std::string::npos) throw std::runtime_error("no JSON document in: " + out);
  simdjson::ondemand::parser parser;
  simdjson::padded_string json(out.substr(start));
  auto doc = parser.iterate(json);
  std::vector<Line> lines;
  for (auto check : doc["Checks"].get_array()) {
    simdjson::ondemand::object c = check.get_object();
    if (Text(c, "Type") != "Ingresses") throw std::runtime_error("unexpected check type");
    auto subjects = c["Subjects"];
    if (subjects.is_null()) continue;
    for (auto subject : subjects.get_array()) {
      simdjson::ondemand::object s = subject.get_object();
      Line line;
      line.name = Text(s, "Name");
      line.ns = Text(s, "Namespace");
      line.summary = Text(s, "Summary");
      line.description = Text(s, "Description");
      line.status = s["IC2Status"].get_int64().value();
      lines.push_back(std::move(line));
    }
  }
  return lines;
}

std::string Rfc850(int64_t unixSeconds) { return testing_files::FormatUtc(unixSeconds, "%A, %d-%b-%y %H:%M:%S UTC"); }

std::string Rfc3339Utc(int64_t unixSeconds) { return testing_files::FormatUtc(unixSeconds, "%Y-%m-%dT%H:%M:%SZ"); }

class IngressCheck : public testing::Test {
 protected:
  // What stands in for the system's trust bundle.
  virtual std::string SystemRoots() const { return e2e::TestCertificates().caBundle; }

  void SetUp() override {
    const auto& certs = e2e::TestCertificates();
    madeAt_ = certs.madeAt;
    network_ = std::make_unique<e2e::PrivateNetwork>(std::vector<std::pair<std::string, std::string>>{
        {certs.hostsFile, "/etc/hosts"}, {SystemRoots(), "/etc/ssl/certs/ca-certificates.crt"}});
    if (!network_->ok()) GTEST_SKIP() << "needs a private network and mount namespace: " << network_->error();
  }

  void TearDown() override {
    hosts_.reset();
    cluster_.reset();
    network_.reset();
  }

  void Start(const std::string& scenario, const std::string& routes = Routes()) {
    hosts_ = std::make_unique<e2e::IngressHosts>(routes);
    cluster_ = std::make_unique<e2e::SimCluster>(scenario);
  }

  e2e::ProcessResult Check(std::vector<std::string> options, std::chrono::seconds limit = std::chrono::seconds(60)) {
    std::vector<std::string> args{"--kubeconfig", cluster_->kubeconfig(), "check", "ingresses"};
    args.insert(args.end(), options.begin(), options.end());
    e2e::ProcessOptions processOptions;
    processOptions.timeout = limit;
    // A proxy in the environment must change nothing: probes never use one.
    processOptions.extraEnv = {{"HTTP_PROXY", "http://127.0.0.9:3128"},
                               {"HTTPS_PROXY", "http://127.0.0.9:3128"},
                               {"http_proxy", "http://127.0.0.9:3128"},
                               {"https_proxy", "http://127.0.0.9:3128"},
                               {"NO_PROXY", "127.0.0.1"}};
    processOptions.extraEnv.insert(env_.begin(), env_.end());
    return e2e::RunOrvasse(args, processOptions);
  }

  // The lines of a run with every line included, as JSON.
  std::map<std::string, Line> CheckAll(std::vector<std::string> options = {}) {
    options.insert(options.end(), {"--includeOk", "--outputJson", "--ingressProbeTimeout", "2"});
    auto r = Check(options);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::map<std::string, Line> byName;
    for (auto& line : ParseLines(r.out)) {
      EXPECT_FALSE(byName.contains(line.ns + "/" + line.name)) << "twice: " << line.name;
      byName[line.ns + "/" + line.name] = line;
    }
    return byName;
  }

  std::set<std::string> RequestedHosts(bool tls) const {
    std::set<std::string> hosts;
    for (const auto& r : hosts_->Requests())
      if (r.tls == tls) hosts.insert(r.host + r.path);
    return hosts;
  }

  int64_t madeAt_ = 0;
  std::map<std::string, std::string> env_;  // more variables for the runs
  std::unique_ptr<e2e::PrivateNetwork> network_;
  std::unique_ptr<e2e::IngressHosts> hosts_;
  std::unique_ptr<e2e::SimCluster> cluster_;
};

}  // namespace

TEST_F(IngressCheck, JudgesTheCertificatesOfTlsHosts) {
  Start(Scenario({Tls("valid.test"), Tls("x.tls.test"), Tls("multi.test"), Tls("soon15.test"), Tls("soon13.test"),
                  Tls("expired.test"), Tls("notyet.test"), Tls("wrongname.test"), Tls("selfsigned.test"),
                  Tls("refused.test"), Tls("nosuch.test"), Tls("httpon443.test")}));
  auto lines = CheckAll();
  ASSERT_EQ(lines.size(), 12u);
  std::string issuer = "Issuer: CN=Orvasse Test CA,O=Orvasse Tests\n";

  const Line& valid = lines["web/valid/hostname=valid.test"];
  EXPECT_EQ(valid.status, 0);
  EXPECT_EQ(valid.summary, "");
  EXPECT_EQ(valid.description, issuer + "Expires on: " + Rfc850(madeAt_ + 400 * kDay) +
                                   "\nCertificate expires in 400.00 days.\nHTTP StatusCode: 200\nHTTP Status: 200 OK");
  EXPECT_EQ(lines["web/x/hostname=x.tls.test"].status, 0);

  const Line& multi = lines["web/multi/hostname=multi.test"];
  EXPECT_EQ(multi.status, 0);
  EXPECT_THAT(multi.description, StartsWith("Issuer: 1.2.840.113549.1.9.1=#160d6361406d756c74692e74657374,CN=Multi #1,"
                                            "OU=Probes\\, Inc+O=Orvasse Tests,C=DE\n"));

  const Line& soon15 = lines["web/soon15/hostname=soon15.test"];
  EXPECT_EQ(soon15.status, 1);
  EXPECT_EQ(soon15.summary, "Certificate expires in 15.08 days.");
  EXPECT_EQ(soon15.description, issuer + "Expires on: " + Rfc850(madeAt_ + 15 * kDay + 7200) +
                                    "\nCertificate expires in 15.08 days.\nHTTP StatusCode: 200\nHTTP Status: 200 OK");
  const Line& soon13 = lines["web/soon13/hostname=soon13.test"];
  EXPECT_EQ(soon13.status, 2);
  EXPECT_EQ(soon13.summary, "Certificate expires in 13.08 days.");
  EXPECT_THAT(soon13.description, EndsWith("HTTP Status: 200 OK"));

  const Line& expired = lines["web/expired/hostname=expired.test"];
  EXPECT_EQ(expired.status, 2);
  EXPECT_THAT(expired.summary, StartsWith(std::string(kConnectionFailed) +
                                          "tls: failed to verify certificate: x509: certificate has expired or is "
                                          "not yet valid: current time "));
  EXPECT_THAT(expired.summary, EndsWith(" is after " + Rfc3339Utc(madeAt_ - 84 * 3600)));
  EXPECT_EQ(expired.description, "");
  EXPECT_THAT(lines["web/notyet/hostname=notyet.test"].summary,
              EndsWith(" is before " + Rfc3339Utc(madeAt_ + 10 * kDay)));
  EXPECT_EQ(lines["web/wrongname/hostname=wrongname.test"].summary,
            std::string(kConnectionFailed) +
                "tls: failed to verify certificate: x509: certificate is valid for other.test, another.test, not "
                "wrongname.test");
  EXPECT_EQ(lines["web/selfsigned/hostname=selfsigned.test"].summary,
            std::string(kConnectionFailed) +
                "tls: failed to verify certificate: x509: certificate signed by unknown authority");
  EXPECT_EQ(lines["web/refused/hostname=refused.test"].summary,
            std::string(kConnectionFailed) + "dial tcp 127.0.0.3:443: connect: connection refused");
  EXPECT_EQ(lines["web/nosuch/hostname=nosuch.test"].summary,
            std::string(kConnectionFailed) + "dial tcp: lookup nosuch.test: no such host");
  EXPECT_EQ(lines["web/httpon443/hostname=httpon443.test"].summary,
            std::string(kConnectionFailed) + "tls: first record does not look like a TLS handshake");

  // Only hosts past the certificate step got a request, over HTTPS.
  EXPECT_EQ(RequestedHosts(true),
            (std::set<std::string>{"valid.test/", "x.tls.test/", "multi.test/", "soon15.test/", "soon13.test/"}));
  EXPECT_EQ(RequestedHosts(false), std::set<std::string>{});
  // HTTP/1.1 with the client's two default headers and nothing of the program's own.
  for (const auto& request : hosts_->Requests()) {
    EXPECT_EQ(request.httpVersion, "1.1") << request.host;
    EXPECT_EQ(request.headerNames, (std::vector<std::string>{"host", "accept"})) << request.host;
  }

  // As plugin text: problems only, exit status of the worst.
  auto text = Check({"--ingressProbeTimeout", "2"});
  EXPECT_EQ(text.exitCode, 2) << text.err;
  EXPECT_THAT(text.out, StartsWith("Ingresses is Critical\n"));
  EXPECT_THAT(text.out, HasSubstr("\n> Ingress web/soon15/hostname=soon15.test is Warning. Certificate expires in "
                                  "15.08 days.\n  - Issuer: CN=Orvasse Test CA,O=Orvasse Tests\n"));
  EXPECT_THAT(text.out, testing::Not(HasSubstr("hostname=valid.test")));
}

TEST_F(IngressCheck, AnnotationsTuneTheProbe) {
  const std::string insecure = "orvasse/ingress-insecure-skip-verify",
                    noName = "orvasse/ingress-ignore-hostname-mismatch", noExpiry = "orvasse/ingress-ignore-expired",
                    path = "orvasse/ingress-http-request-path", expect = "orvasse/ingress-expected-status-code";
  auto named = [](TestIngress ingress, std::string name) {
    ingress.name = std::move(name);
    return ingress;
  };
  TestIngress media = Plain("media-serv", "web4.test", {{path, "/other"}});
  media.ns = "corvadi-tools";
  TestIngress prometheus = Tls("selfsigned.test");
  prometheus.ns = "monitoring";
  prometheus.name = "prometheus-prometheus";
  Start(Scenario(
      {
          named(Tls("valid.test", {{insecure, "true"}}), "insecure-only"),
          named(Tls("selfsigned.test", {{insecure, "1"}, {noName, "true"}}), "insecure-noname"),
          named(Tls("selfsigned.test", {{insecure, "True"}, {noName, "yes"}}), "not-quite-true"),
          named(Tls("expired.test", {{insecure, "true"}, {noName, "true"}}), "expired-insecure"),
          named(Tls("expired.test", {{insecure, "true"}, {noName, "true"}, {noExpiry, "true"}}), "expired-ignored"),
          named(Tls("expired.test", {{noExpiry, "true"}}), "expired-only-ignored"),
          named(Tls("wrongname.test", {{noName, "true"}}), "wrongname-ignored"),
          Plain("path-bare", "web1.test", {{path, "health"}}),
          Plain("path-slash", "web2.test", {{path, "/health?full=1"}}),
          Plain("path-empty", "web3.test", {{path, ""}}),
          Plain("expect-404", "status.test", {{path, "/404"}, {expect, "404"}}),
          Plain("expect-301", "redirect10.test", {{expect, "301"}}),
          Plain("expect-blank", "plain.test", {{expect, " 200"}}),
          Plain("expect-plus", "plain.test", {{expect, "+200"}}),
          named(Tls("soon15.test", {{expect, "abc"}}), "expect-abc"),
          Plain("ignored", "nosuch.test", {{"orvasse/ignore", "true"}}),
          Plain("not-ignored", "plain.test", {{"orvasse/ignore", "yes"}}),
          media,
          prometheus,
      },
      {"web", "corvadi-tools", "monitoring"}));
  auto r = Check({"--includeOk", "--outputJson", "--ingressProbeTimeout", "2"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_THAT(r.out, StartsWith("{\n")) << "no progress lines without --verbose";
  std::map<std::string, Line> lines;
  for (auto& line : ParseLines(r.out)) lines[line.ns + "/" + line.name] = line;
  EXPECT_EQ(lines.size(), 18u);

  const Line& insecureOnly = lines["web/insecure-only/hostname=valid.test"];
  EXPECT_EQ(insecureOnly.status, 2);
  EXPECT_EQ(insecureOnly.summary,
            "Hostname doesn't match with certificate: tls: handshake did not verify certificate chain");
  EXPECT_EQ(insecureOnly.description, "");
  const Line& insecureNoName = lines["web/insecure-noname/hostname=selfsigned.test"];
  EXPECT_EQ(insecureNoName.status, 0);
  EXPECT_THAT(insecureNoName.description, StartsWith("Issuer: CN=selfsigned\n"));
  EXPECT_THAT(insecureNoName.description, EndsWith("HTTP Status: 200 OK"));
  EXPECT_EQ(lines["web/not-quite-true/hostname=selfsigned.test"].summary,
            std::string(kConnectionFailed) +
                "tls: failed to verify certificate: x509: certificate signed by unknown authority");

  std::string expiredLines = "Issuer: CN=Orvasse Test CA,O=Orvasse Tests\nExpires on: " + Rfc850(madeAt_ - 84 * 3600) +
                             "\nCertificate expired -3.50 ago days.\n";
  const Line& expiredInsecure = lines["web/expired-insecure/hostname=expired.test"];
  EXPECT_EQ(expiredInsecure.status, 2);
  EXPECT_EQ(expiredInsecure.summary, "Certificate expired -3.50 ago days.");
  EXPECT_EQ(expiredInsecure.description, expiredLines);
  const Line& expiredIgnored = lines["web/expired-ignored/hostname=expired.test"];
  EXPECT_EQ(expiredIgnored.status, 0);
  EXPECT_EQ(expiredIgnored.summary, "");
  EXPECT_EQ(expiredIgnored.description, expiredLines + "HTTP StatusCode: 200\nHTTP Status: 200 OK");
  EXPECT_THAT(
      lines["web/expired-only-ignored/hostname=expired.test"].summary,
      StartsWith(std::string(kConnectionFailed) + "tls: failed to verify certificate: x509: certificate has expired"));
  EXPECT_THAT(lines["web/wrongname-ignored/hostname=wrongname.test"].summary,
              EndsWith("x509: certificate is valid for other.test, another.test, not wrongname.test"));

  EXPECT_EQ(lines["web/expect-404/hostname=status.test"].status, 0);
  const Line& expect301 = lines["web/expect-301/hostname=redirect10.test"];
  EXPECT_EQ(expect301.status, 2);
  EXPECT_EQ(expect301.summary, "HTTP returned unexpected StatusCode=200, expected was=301");
  const Line& blank = lines["web/expect-blank/hostname=plain.test"];
  EXPECT_EQ(blank.status, 3);
  EXPECT_EQ(blank.summary, "Value of annotation orvasse/ingress-expected-status-code is not valid, was:  200");
  EXPECT_EQ(blank.description, "HTTP StatusCode: 200\nHTTP Status: 200 OK");
  EXPECT_EQ(lines["web/expect-plus/hostname=plain.test"].status, 0);
  const Line& abc = lines["web/expect-abc/hostname=soon15.test"];
  EXPECT_EQ(abc.status, 1);
  EXPECT_EQ(abc.summary,
            "Value of annotation orvasse/ingress-expected-status-code is not valid, was: abc Certificate expires in "
            "15.08 days.");

  EXPECT_FALSE(lines.contains("web/ignored/hostname=nosuch.test"));
  EXPECT_EQ(lines["web/not-ignored/hostname=plain.test"].status, 0);
  // The monitoring ingress gets no settings of its own: it follows its (absent) annotations.
  EXPECT_EQ(lines["monitoring/prometheus-prometheus/hostname=selfsigned.test"].summary,
            std::string(kConnectionFailed) +
                "tls: failed to verify certificate: x509: certificate signed by unknown authority");

  auto requested = RequestedHosts(false);
  for (const char* want : {"web1.test/health", "web2.test/health?full=1", "web3.test/", "web4.test/index.html"})
    EXPECT_TRUE(requested.contains(want)) << want;
  EXPECT_FALSE(requested.contains("web4.test/other"));
  // Probes that end at the certificate never send a request: of the four on expired.test, only
  // the one that ignores the expiry does.
  auto requests = hosts_->Requests();
  auto expiredRequests = std::count_if(requests.begin(), requests.end(),
                                       [](const e2e::HostRequest& r) { return r.host == "expired.test"; });
  EXPECT_EQ(expiredRequests, 1);
}

TEST_F(IngressCheck, VerboseAddsAnnotationsAndTheCustomPathProgressLine) {
  TestIngress media = Plain("media-serv", "web4.test");
  media.ns = "corvadi-tools";
  media.ruleHosts = {"web4.test", "web5.test"};
  TestIngress annotated = Plain("argocd-server-ingress", "web6.test", {{"orvasse/ingress-http-request-path", "/x"}});
  annotated.fixture = "ingresses/ingress-tls-annotated.yaml";
  // Nothing is forced on the monitoring ingress, so nothing is announced for it either.
  TestIngress prometheus = Plain("prometheus-prometheus", "web7.test");
  prometheus.ns = "monitoring";
  Start(Scenario({media, annotated, prometheus}, {"corvadi-tools", "web", "monitoring"}));

  auto r = Check({"--verbose", "--includeOk"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_THAT(r.out, StartsWith("Preparing check data ...\nadding custom path ...\nadding custom path ...\n"
                                "converting check data for stdout ...\nIngresses is Ok\n"));
  EXPECT_THAT(
      r.out,
      HasSubstr("> Ingress web/argocd-server-ingress/hostname=web6.test is Ok. \n"
                "  - annotations: map[cert-manager.io/cluster-issuer:fjord-internal-ca "
                "orvasse/ingress-http-request-path:/x traefik.ingress.kubernetes.io/router.entrypoints:websecure "
                "traefik.ingress.kubernetes.io/router.tls:true]\n"
                "  - HTTP StatusCode: 200\n  - HTTP Status: 200 OK"));
  EXPECT_THAT(r.out, HasSubstr("> Ingress monitoring/prometheus-prometheus/hostname=web7.test is Ok. \n"
                               "  - annotations: map[]\n  - HTTP StatusCode: 200"));

  // In JSON mode the progress lines come ahead of the whole document.
  auto json = Check({"--verbose", "--outputJson"});
  EXPECT_EQ(json.exitCode, 0) << json.err;
  EXPECT_THAT(json.out, StartsWith("Preparing check data ...\nadding custom path ...\nadding custom path ...\n"
                                   "converting check data for stdout ...\n{\n"));
  EXPECT_EQ(ParseLines(json.out).size(), 0u);
}

TEST_F(IngressCheck, JudgesHttpAnswersRedirectsAndFailures) {
  const std::string path = "orvasse/ingress-http-request-path";
  std::vector<TestIngress> ingresses;
  for (const char* code : {"200", "302", "399", "401", "403", "404", "500"})
    ingresses.push_back(Plain(std::string("code-") + code, "status.test", {{path, code}}));
  TestIngress noHost = Plain("no-host", "");
  noHost.ruleHosts = {std::nullopt};
  for (auto ingress : {Plain("redirect10", "redirect10.test"), Plain("redirect11", "redirect11.test"),
                       Plain("loop", "loop.test"), Plain("secretloop", "secretloop.test"),
                       Plain("refused", "refused.test"), Plain("nosuch", "nosuch.test"), noHost})
    ingresses.push_back(ingress);
  Start(Scenario(ingresses));
  auto lines = CheckAll();
  EXPECT_EQ(lines.size(), 14u);

  for (const char* code : {"200", "302", "399", "401", "403"}) {
    const Line& line = lines[std::string("web/code-") + code + "/hostname=status.test"];
    EXPECT_EQ(line.status, 0) << code;
    EXPECT_EQ(line.summary, "") << code;
  }
  EXPECT_EQ(lines["web/code-302/hostname=status.test"].description, "HTTP StatusCode: 302\nHTTP Status: 302 Found");
  EXPECT_EQ(lines["web/code-404/hostname=status.test"].summary,
            "HTTP returned error code. StatusCode=404 Status=404 Not Found");
  EXPECT_EQ(lines["web/code-500/hostname=status.test"].status, 2);
  EXPECT_EQ(lines["web/code-500/hostname=status.test"].summary,
            "HTTP returned error code. StatusCode=500 Status=500 Internal Server Error");

  EXPECT_EQ(lines["web/redirect10/hostname=redirect10.test"].description, "HTTP StatusCode: 200\nHTTP Status: 200 OK");
  EXPECT_EQ(lines["web/redirect11/hostname=redirect11.test"].summary,
            "Failed to execute HTTP request. Get \"/hop/11\": stopped after 10 redirects");
  EXPECT_EQ(lines["web/loop/hostname=loop.test"].summary,
            "Failed to execute HTTP request. Get \"/hop/11\": stopped after 10 redirects");
  // Go names the raw Location; its password stays hidden here.
  EXPECT_EQ(
      lines["web/secretloop/hostname=secretloop.test"].summary,
      "Failed to execute HTTP request. Get \"http://user:***@secretloop.test/hop/11\": stopped after 10 redirects");
  EXPECT_EQ(lines["web/refused/hostname=refused.test"].summary,
            "Failed to execute HTTP request. Get \"http://refused.test\": dial tcp 127.0.0.3:80: connect: connection "
            "refused");
  EXPECT_EQ(lines["web/nosuch/hostname=nosuch.test"].summary,
            "Failed to execute HTTP request. Get \"http://nosuch.test\": dial tcp: lookup nosuch.test: no such host");
  const Line& noHostLine = lines["web/no-host/hostname="];
  EXPECT_EQ(noHostLine.status, 2);
  EXPECT_EQ(noHostLine.summary, "Failed to execute HTTP request. Get \"http:\": http: no Host in request URL");
}

TEST_F(IngressCheck, ProbesThatRunOutOfTimeReportThroughTheFailureSentences) {
  TestIngress tls = Tls("hang.test");
  tls.name = "hang-tls";
  Start(Scenario({Plain("hang-http", "hang.test"), tls}));
  auto started = std::chrono::steady_clock::now();
  auto lines = CheckAll();
  auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::cout << "two silent hosts with a 2 s limit: " << seconds << " s\n";
  EXPECT_EQ(lines["web/hang-http/hostname=hang.test"].summary,
            "Failed to execute HTTP request. Get \"http://hang.test\": context deadline exceeded (Client.Timeout "
            "exceeded while awaiting headers)");
  const Line& hangTls = lines["web/hang-tls/hostname=hang.test"];
  EXPECT_EQ(hangTls.status, 2);
  EXPECT_THAT(hangTls.summary, StartsWith(std::string(kConnectionFailed) + "read tcp 127.0.0.1:"));
  EXPECT_THAT(hangTls.summary, EndsWith("->127.0.0.2:443: i/o timeout"));
}

TEST_F(IngressCheck, RulesAndTlsEntriesDecideWhatIsProbed) {
  const std::string path = "orvasse/ingress-http-request-path";
  TestIngress caseDiffers{.name = "case", .tlsHosts = {"Valid.test"}, .ruleHosts = {"valid.test"}};
  TestIngress triple{
      .name = "triple", .ruleHosts = {"status.test", "status.test", "status.test"}, .annotations = {{path, "/404"}}};
  TestIngress tlsOnly{.name = "tls-only", .tlsHosts = {"web7.test"}, .ruleHosts = {"web8.test"}};
  TestIngress noRules{.name = "no-rules", .tlsHosts = {"web9.test"}};
  TestIngress otherTls{.ns = "other", .name = "other-tls", .tlsHosts = {"web10.test"}, .ruleHosts = {"web11.test"}};
  Start(Scenario({caseDiffers, triple, tlsOnly, noRules, Plain("twin-a", "web12.test"), Plain("twin-b", "web12.test"),
                  Plain("web10-plain", "web10.test"), otherTls},
                 {"web", "other", "empty"}));

  auto r = Check({"--includeOk", "--outputJson", "--ingressProbeTimeout", "2"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  auto lines = ParseLines(r.out);
  std::multiset<std::string> names;
  for (const auto& line : lines) names.insert(line.ns + "/" + line.name);
  EXPECT_EQ(names, (std::multiset<std::string>{"web/case/hostname=valid.test", "web/triple/hostname=status.test",
                                               "web/triple/hostname=status.test", "web/triple/hostname=status.test",
                                               "web/tls-only/hostname=web8.test", "web/twin-a/hostname=web12.test",
                                               "web/twin-b/hostname=web12.test", "web/web10-plain/hostname=web10.test",
                                               "other/other-tls/hostname=web11.test"}));
  for (const auto& line : lines) {
    // A host is probed over TLS only when the very same string is a TLS host of the same ingress.
    EXPECT_THAT(line.description, StartsWith("HTTP StatusCode: ")) << line.name;
  }
  EXPECT_EQ(RequestedHosts(true), std::set<std::string>{});
  auto plain = RequestedHosts(false);
  EXPECT_FALSE(plain.contains("web7.test/"));
  EXPECT_FALSE(plain.contains("web9.test/"));

  // Without --includeOk only the problems remain.
  auto text = Check({"--ingressProbeTimeout", "2"});
  EXPECT_EQ(text.exitCode, 2);
  EXPECT_EQ(text.out,
            std::string("Ingresses is Critical") +
                "\n> Ingress web/triple/hostname=status.test is Critical. HTTP returned error code. "
                "StatusCode=404 Status=404 Not Found\n  - HTTP StatusCode: 404\n  - HTTP Status: 404 Not Found" +
                "\n> Ingress web/triple/hostname=status.test is Critical. HTTP returned error code. "
                "StatusCode=404 Status=404 Not Found\n  - HTTP StatusCode: 404\n  - HTTP Status: 404 Not Found" +
                "\n> Ingress web/triple/hostname=status.test is Critical. HTTP returned error code. "
                "StatusCode=404 Status=404 Not Found\n  - HTTP StatusCode: 404\n  - HTTP Status: 404 Not Found");
}

TEST_F(IngressCheck, NoIngressesGiveAnEmptyOkCheck) {
  Start(Scenario({}, {"web", "kube-system"}));
  auto r = Check({"--includeOk"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "Ingresses is Ok");
  EXPECT_EQ(r.err, "");
}

TEST_F(IngressCheck, TwentyFiveSlowHostsRunTenAtATime) {
  TestIngress many{.name = "many"};
  std::string routes;
  for (int i = 1; i <= 25; ++i) {
    many.ruleHosts.push_back("slow" + std::to_string(i) + ".test");
    routes += (i > 1 ? ", " : "") + Quoted("slow" + std::to_string(i) + ".test") + ": {\"delayMs\": 5000}";
  }
  Start(Scenario({many}), Routes(routes));
  auto started = std::chrono::steady_clock::now();
  auto r = Check({"--includeOk", "--outputJson"});
  auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  ASSERT_EQ(r.exitCode, 0) << r.err;
  auto lines = ParseLines(r.out);
  EXPECT_EQ(lines.size(), 25u);
  for (const auto& line : lines) EXPECT_EQ(line.status, 0) << line.name << ": " << line.summary;

  auto requests = hosts_->Requests();
  EXPECT_EQ(requests.size(), 25u);
  int most = 0;
  for (const auto& request : requests) most = std::max(most, request.inFlight);
  EXPECT_EQ(most, 10) << "the servers saw this many probes at once";
  std::cout << "25 hosts answering after 5 s each: " << seconds << " s wall time, at most " << most
            << " requests open at once\n";
  RecordProperty("wall_seconds", std::to_string(seconds));
}

TEST_F(IngressCheck, AListingErrorEndsTheRunWhileProbesAreInFlight) {
  // Probes in the first two namespaces would take 30 s; the third namespace's list fails.
  TestIngress first = Plain("first", "hang.test");
  first.ns = "a";
  TestIngress second = Tls("hang.test");
  second.ns = "b";
  Start(Scenario({first, second}, {"a", "b", "c", "d"},
                 "[{\"path\": \"/apis/networking.k8s.io/v1/namespaces/c/ingresses\", \"status\": 403}]"));
  auto started = std::chrono::steady_clock::now();
  auto r = Check({"--includeOk", "--ingressProbeTimeout", "30"}, std::chrono::seconds(20));
  auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_THAT(r.err, HasSubstr("forbidden"));
  EXPECT_THAT(r.err, EndsWith("\n"));
  std::cout << "ended after " << seconds << " s with two 30 s probes in flight\n";
}

TEST_F(IngressCheck, TheRunsLimitEndsItWhileProbesHang) {
  TestIngress tls = Tls("hang.test");
  tls.name = "hang-tls";
  Start(Scenario({Plain("hang-http", "hang.test"), tls}));
  for (bool json : {false, true}) {
    std::vector<std::string> options{"--timeout", "3", "--ingressProbeTimeout", "30"};
    if (json) options.push_back("--outputJson");
    auto r = Check(options, std::chrono::seconds(20));
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(r.err, "");
    const std::string line = "Timed out after 3 s, still waiting for 2 ingress probes";
    if (json) {
      EXPECT_THAT(r.out, HasSubstr("\"Type\": \"Ingresses\",\n      \"IC2Status\": 3,\n      \"Summary\": \"" + line));
    } else {
      EXPECT_EQ(r.out, "Ingresses is Unknown\n" + line);
    }
  }
}

TEST_F(IngressCheck, RefusesAProbeTimeoutBelowOneSecond) {
  Start(Scenario({Plain("p", "plain.test")}));
  auto r = Check({"--ingressProbeTimeout", "0"});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "invalid value 0 for --ingressProbeTimeout: must be at least 1 second\n");
}

// An ingress behind an internal CA: the system's roots leave out the second test CA, which
// only SSL_CERT_FILE or SSL_CERT_DIR name.
class IngressCheckPrivateCa : public IngressCheck {
 protected:
  std::string SystemRoots() const override { return e2e::TestCertificates().dir + "/ca.pem"; }
};

TEST_F(IngressCheckPrivateCa, BothStepsTrustWhatSslCertFileOrSslCertDirName) {
  const e2e::PrivateCaRoots roots(e2e::TestCertificates().dir + "/ca2.pem");
  // The plain host's redirect meets the private CA in the HTTP step alone.
  Start(Scenario({Tls("multi.test"), Plain("redirected", "web1.test")}),
        Routes(R"("web1.test": {"status": 302, "location": "https://multi.test/"})"));

  const std::string unknownAuthority =
      "tls: failed to verify certificate: x509: certificate signed by unknown authority";
  for (const auto& c : roots.Cases()) {
    SCOPED_TRACE(c.roots);
    env_ = c.env;
    auto lines = CheckAll();
    const Line& tls = lines["web/multi/hostname=multi.test"];
    const Line& redirected = lines["web/redirected/hostname=web1.test"];
    if (c.trusted) {
      EXPECT_EQ(tls.status, 0) << tls.summary;
      EXPECT_THAT(tls.description, EndsWith("\nHTTP StatusCode: 200\nHTTP Status: 200 OK"));
      EXPECT_EQ(redirected.status, 0) << redirected.summary;
      EXPECT_EQ(redirected.description, "HTTP StatusCode: 200\nHTTP Status: 200 OK");
    } else {
      EXPECT_EQ(tls.summary, kConnectionFailed + unknownAuthority);
      EXPECT_EQ(redirected.summary, "Failed to execute HTTP request. Get \"https://multi.test/\": " + unknownAuthority);
    }
  }
}
