// The real binary against the simulated API server over real HTTPS: protocols, compression,
// retries, the library's error texts, TLS failures and the pipelined per-namespace lists.
#include <gtest/gtest.h>
#include <simdjson.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "private_ca_roots.h"
#include "process.h"
#include "scratch_files.h"
#include "simcluster.h"

namespace {

using testing_files::ReadFile;

using Clock = std::chrono::steady_clock;

// The settings a run starts from. Each call returns a fresh copy, so a test can add a proxy or
// other variables without affecting the next run.
e2e::ProcessOptions Quiet() {
  e2e::ProcessOptions options = e2e::AgentEnvironment();
  options.timeout = std::chrono::seconds(90);  // answers waited out after Retry-After
  return options;
}

// Each call is a new process with its own connections, while the simulated cluster lives on.
// Faults with a "times" count are therefore used up across successive calls.
e2e::ProcessResult Check(const std::string& kubeconfig, const std::string& kind,
                         const e2e::ProcessOptions& options = Quiet()) {
  return e2e::RunOrvasse({"--kubeconfig", kubeconfig, "check", kind}, options);
}

int CountPath(const std::vector<std::string>& paths, const std::string& path) {
  return static_cast<int>(std::count(paths.begin(), paths.end(), path));
}

// Arrival time in milliseconds of each logged request, by path (the log's own clock).
std::map<std::string, long long> ArrivalTimes(const e2e::SimCluster& sim) {
  std::map<std::string, long long> times;
  std::istringstream log(ReadFile(sim.stateDir() + "/requests.log"));
  simdjson::ondemand::parser parser;
  for (std::string line; std::getline(log, line);) {
    // simdjson reads a little past the end of its input, so each line needs a padded copy, and
    // that copy must outlive doc.
    simdjson::padded_string padded(line);
    auto doc = parser.iterate(padded);
    std::string_view path = doc["path"].get_string();
    // The view points into memory the parser reuses for the next line, so the map key takes its
    // own copy.
    std::string path_copy(path);
    std::string_view time = doc["time"].get_string();
    std::tm tm{};
    int millis = 0;
    // The fraction is read as a whole number and so must have three digits: ".050" gives 50
    // milliseconds, but ".5" would give 5.
    std::sscanf(std::string(time).c_str(), "%d-%d-%dT%d:%d:%d.%dZ", &tm.tm_year, &tm.tm_mon, &tm.tm_mday, &tm.tm_hour,
                &tm.tm_min, &tm.tm_sec, &millis);
    // tm counts years from 1900 and months from 0: 2024-03 becomes 124 and 2.
    tm.tm_year -= 1900;
    tm.tm_mon -= 1;
    // timegm takes the fields as UTC, whatever the machine's time zone. A path requested more than
    // once keeps its last arrival, so this suits paths that are asked for once.
    times[path_copy] = static_cast<long long>(timegm(&tm)) * 1000 + millis;
  }
  return times;
}

// A scenario of n namespaces "ns-00" ... each with one failing pod named after it.
std::string NamespacesScenario(int n, const std::string& extra = "") {
  // names and objects are built side by side, so each namespace in the list has an entry with its
  // pod. Two digits keep the names the same length and in sorted order up to n = 100.
  std::string names, objects;
  for (int i = 0; i < n; ++i) {
    char ns[16];
    std::snprintf(ns, sizeof ns, "ns-%02d", i);
    names += std::string(i ? "," : "") + "\"" + ns + "\"";
    objects += std::string(i ? "," : "") + "\"" + ns + "\":{\"pods\":[{\"metadata\":{\"name\":\"pod-" + ns +
               "\"},\"status\":{\"phase\":\"Failed\"}}]}";
  }
  // extra lands behind the last member, so it has to bring its own leading comma.
  return "{\"namespaces\":[" + names + "],\"objects\":{" + objects + "}" + extra + "}";
}

// The small cluster with more settings or faults: members put in front of its own.
std::string SmallCluster(const std::string& members = "") {
  // Position 1 is just behind the opening brace, so members must end with a comma. The empty
  // default leaves the scenario as it is.
  return e2e::SimCluster::ScenarioFile("small-cluster.json").insert(1, members);
}

// The complete expected output, without a final newline. The pod has no reason text, and the blank
// that would follow "reason:" is trimmed, so tests can compare for equality.
const char* kSmallClusterReport =
    "Pods is Critical\n> Pod default/report-export-29036160-9kx7d is Critical. Status is Failed, reason:";

TEST(Transport, Http2WithOneConnectionAndTheGoHeaders) {
  e2e::SimCluster sim(SmallCluster());
  auto r = Check(sim.kubeconfig(), "pods");
  EXPECT_EQ(r.exitCode, 2) << r.err;
  EXPECT_EQ(r.out, kSmallClusterReport);
  EXPECT_EQ(r.err, "");
  auto requests = sim.Requests();
  // An exact count, so a discovery request or a repeated list would fail the test.
  ASSERT_EQ(requests.size(), 5u);
  std::set<int> connections;
  for (const auto& request : requests) {
    EXPECT_EQ(request.httpVersion, "2.0") << request.path;
    EXPECT_EQ(request.accept, "application/json, */*");
    // The bare token matters: the simulated cluster answers a value such as "gzip;q=1"
    // uncompressed.
    EXPECT_EQ(request.acceptEncoding, "gzip");
    EXPECT_EQ(request.authorization, "Bearer");
    // An empty query means the lists are asked for whole, with no limit or paging parameter.
    EXPECT_EQ(request.query, "");
    EXPECT_TRUE(request.userAgent.starts_with("orvasse/v")) << request.userAgent;
    EXPECT_NE(request.userAgent.find(" kubernetes/"), std::string::npos) << request.userAgent;
    connections.insert(request.connection);
  }
  EXPECT_EQ(connections.size(), 1u) << "every request shares one HTTP/2 connection";
  EXPECT_EQ(requests[0].path, "/api/v1/namespaces");
}

TEST(Transport, Http11WhenTheServerOffersNothingElseOrHttp2IsDisabled) {
  // First the server offers nothing but HTTP/1.1; further down the server offers HTTP/2 and the
  // client is told not to use it.
  e2e::SimCluster sim(SmallCluster(R"("server": {"http1Only": true},)"));
  // This kubeconfig logs in with the client certificate, so the log can show that the certificate
  // arrives over HTTP/1.1 as well.
  auto r = Check(sim.kubeconfig("certData"), "pods");
  EXPECT_EQ(r.out, kSmallClusterReport);
  for (const auto& request : sim.Requests()) {
    EXPECT_EQ(request.httpVersion, "1.1");
    EXPECT_EQ(request.clientCert, "O=system:masters,CN=orvasse-test");
  }

  e2e::SimCluster h2(SmallCluster());
  auto options = Quiet();
  // Set for this run alone; the cluster itself would have accepted HTTP/2, as the test above
  // shows.
  options.extraEnv["DISABLE_HTTP2"] = "1";
  EXPECT_EQ(Check(h2.kubeconfig("tokenFile"), "pods", options).out, kSmallClusterReport);
  for (const auto& request : h2.Requests()) EXPECT_EQ(request.httpVersion, "1.1");
}

TEST(Transport, GzipAnswersAreUnpackedAndCompressionCanBeSwitchedOff) {
  // A threshold of 100 bytes makes even this small cluster's lists large enough to be compressed.
  e2e::SimCluster sim(SmallCluster(R"("server": {"gzipThreshold": 100},)"));
  EXPECT_EQ(Check(sim.kubeconfig(), "pods").out, kSmallClusterReport);
  int gzipped = 0;
  for (const auto& request : sim.Requests()) gzipped += request.gzip;
  // A lower bound, because an answer under the threshold still goes out plain.
  EXPECT_GE(gzipped, 3);

  // The same cluster serves both runs, and without clearing, the gzipped requests of the first
  // would fail the checks below.
  sim.ClearRequests();
  // The edit puts the new key directly under "cluster:", two spaces deeper, so YAML reads it as a
  // member of that cluster.
  std::string plain = sim.EditedKubeconfig("token", "  cluster:\n", "  cluster:\n    disable-compression: true\n");
  EXPECT_EQ(Check(plain, "pods").out, kSmallClusterReport);
  for (const auto& request : sim.Requests()) {
    EXPECT_EQ(request.acceptEncoding, "");
    EXPECT_FALSE(request.gzip);
  }
}

TEST(Transport, RetryAfterIsWaitedOutAtMostTenTimes) {
  // A fault without "times" never runs out, so nodes stays refused for all eleven attempts, while
  // the first two faults give way after 2 and 1 requests.
  e2e::SimCluster sim(SmallCluster(R"("faults": [
      {"path": "/api/v1/namespaces", "status": 429, "retryAfter": 1, "times": 2},
      {"path": "/api/v1/namespaces/default/pods", "status": 503, "retryAfter": 0, "times": 1},
      {"path": "/api/v1/nodes", "status": 429, "retryAfter": 0},
      {"path": "/api/v1/persistentvolumes", "status": 500}],)"));
  auto start = Clock::now();
  auto r = Check(sim.kubeconfig(), "pods");
  // Two refusals, each asking for one second, make at least two seconds of waiting. No upper limit
  // is set, as a loaded machine may take longer.
  EXPECT_GE(Clock::now() - start, std::chrono::seconds(2));
  EXPECT_EQ(r.out, kSmallClusterReport) << r.err;
  auto paths = sim.RequestPaths();
  // Two refused attempts and the one that succeeds; for the pod list below it is one and one.
  EXPECT_EQ(CountPath(paths, "/api/v1/namespaces"), 3);
  EXPECT_EQ(CountPath(paths, "/api/v1/namespaces/default/pods"), 2);

  sim.ClearRequests();
  auto nodes = Check(sim.kubeconfig(), "nodes");
  EXPECT_EQ(nodes.exitCode, 2);
  EXPECT_EQ(nodes.out, "");
  // Once the retries are spent the last 429 becomes the error, with the verb and the resource
  // added in brackets.
  EXPECT_EQ(nodes.err, "the server has received too many requests and has asked us to try again later (get nodes)\n");
  EXPECT_EQ(CountPath(sim.RequestPaths(), "/api/v1/nodes"), 11) << "one request and ten retries";

  sim.ClearRequests();
  auto volumes = Check(sim.kubeconfig(), "pvs");
  EXPECT_EQ(volumes.exitCode, 2);
  EXPECT_EQ(CountPath(sim.RequestPaths(), "/api/v1/persistentvolumes"), 1) << "no Retry-After, no retry";
}

TEST(Transport, ResetConnectionsAreTriedAgainAfterOneSecond) {
  // The namespaces fault ends after two resets, so that run recovers; the nodes fault has no end,
  // so that run must give up.
  e2e::SimCluster sim(SmallCluster(R"("faults": [{"path": "/api/v1/namespaces", "reset": true, "times": 2},
      {"path": "/api/v1/nodes", "reset": true}],)"));
  auto start = Clock::now();
  EXPECT_EQ(Check(sim.kubeconfig(), "pods").out, kSmallClusterReport);
  // One second passes before each new attempt, so two resets cost at least two seconds.
  EXPECT_GE(Clock::now() - start, std::chrono::seconds(2));
  EXPECT_EQ(CountPath(sim.RequestPaths(), "/api/v1/namespaces"), 3);

  sim.ClearRequests();
  auto nodes = Check(sim.kubeconfig(), "nodes");
  EXPECT_EQ(nodes.exitCode, 2);
  // The first attempt and ten more, the same limit as for Retry-After.
  EXPECT_EQ(CountPath(sim.RequestPaths(), "/api/v1/nodes"), 11);
  std::string url = "Get \"" + sim.url() + "/api/v1/nodes\": ";
  // The client's local port changes with each connection, so the message is checked in pieces
  // around it.
  EXPECT_TRUE(nodes.err.starts_with(url + "read tcp 127.0.0.1:")) << nodes.err;
  // Because of the changing port the attempts fail with different texts, and the message names an
  // earlier one too. Equal texts are not repeated, as the EOF test further down shows.
  EXPECT_NE(nodes.err.find(": read: connection reset by peer - error from a previous attempt: read tcp 127.0.0.1:"),
            std::string::npos)
      << nodes.err;
}

TEST(Transport, StatusBodiesAndPlainAnswersGiveTheLibraryText) {
  // Four faults share one path and each is good for one request, so run k meets fault k. The fifth
  // run gets past the namespaces and reaches the pods fault.
  e2e::SimCluster sim(std::string(R"({"namespaces": ["default"], "faults": [
      {"path": "/api/v1/namespaces", "status": 401, "bodyFile": "api-errors/status-401-unauthorized.json", "times": 1},
      {"path": "/api/v1/namespaces", "status": 403, "bodyFile": "api-errors/status-403-list-namespaces.json", "times": 1},
      {"path": "/api/v1/namespaces", "status": 500, "message": "Internal error occurred: etcdserver: request timed out", "times": 1},
      {"path": "/api/v1/namespaces", "status": 502, "body": "<html>bad gateway</html>", "contentType": "text/html", "times": 1},
      {"path": "/api/v1/namespaces/default/pods", "status": 403}
  ]})"));
  // The order must follow the faults above. A Status body gives its bare message, while the HTML
  // page is quoted inside a general text about a server error.
  const char* expected[] = {
      "Unauthorized\n",
      "namespaces is forbidden: User \"system:serviceaccount:monitoring:icinga-agent\" cannot list resource "
      "\"namespaces\" in API group \"\" at the cluster scope\n",
      "Internal error occurred: etcdserver: request timed out\n",
      "an error on the server (\"<html>bad gateway</html>\") has prevented the request from succeeding (get "
      "namespaces)\n",
  };
  for (const char* text : expected) {
    auto r = Check(sim.kubeconfig(), "pods");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, text);
  }
  // This fault gives no body, so the cluster writes the Forbidden message itself, naming its own
  // user and not the one from the fixture.
  auto forbidden = Check(sim.kubeconfig(), "pods");
  EXPECT_EQ(forbidden.err,
            "pods is forbidden: User \"system:serviceaccount:monitoring:orvasse\" cannot list resource \"pods\" in API "
            "group \"\" in the namespace \"default\"\n");
  // A custom resource is named with its group, "backups.velero.io", where the core resources above
  // stand alone.
  auto velero = Check(sim.kubeconfig(), "velerobackups");
  EXPECT_EQ(velero.err, "the server could not find the requested resource (get backups.velero.io)\n");
}

TEST(Transport, MalformedAndTruncatedAnswers) {
  const std::string pods = e2e::SimCluster::ScenarioFile("default-pods.json");
  // Each of the four runs below uses up one fault, so the checks must stay in this order.
  e2e::SimCluster sim(std::string(pods).insert(1, R"("faults": [
      {"path": "/api/v1/namespaces/default/pods", "garbage": true, "times": 1},
      {"path": "/api/v1/namespaces/default/pods", "body": "{\"kind\":\"PodList\",\"items\":[{", "contentType": "application/json", "times": 1},
      {"path": "/api/v1/namespaces/default/pods", "body": "<html></html>", "contentType": "text/html", "times": 1},
      {"path": "/api/v1/namespaces/default/pods", "truncateAt": 300, "times": 1}],)"));
  // The garbage starts with a zero byte, and that first byte is the one the message names.
  EXPECT_EQ(Check(sim.kubeconfig(), "pods").err,
            "couldn't get version/kind; json parse error: invalid character '\\x00' looking for beginning of value\n");
  // This body is JSON that stops inside an open object, which is a different error from a wrong
  // character.
  EXPECT_EQ(Check(sim.kubeconfig(), "pods").err,
            "couldn't get version/kind; json parse error: unexpected end of JSON input\n");
  // The content type decides before the body is looked at, so the HTML is never parsed as JSON.
  EXPECT_EQ(Check(sim.kubeconfig(), "pods").err, "serializer for text/html doesn't exist\n");
  // Over HTTP/2 a cut body arrives as a reset stream. The stream number in the middle of the
  // message is left open and the text on both sides of it is checked.
  auto cut = Check(sim.kubeconfig(), "pods");
  EXPECT_EQ(cut.exitCode, 2);
  EXPECT_TRUE(
      cut.err.starts_with("stream error when reading response body, may be caused by closed connection. "
                          "Please retry. Original error: stream error: stream ID "))
      << cut.err;
  EXPECT_NE(cut.err.find("; INTERNAL_ERROR; received from peer\n"), std::string::npos) << cut.err;

  // HTTP/1.1 has no streams to reset, so the same cut shows up as an unexpected end of input.
  e2e::SimCluster http1(std::string(pods).insert(
      1,
      R"("server": {"http1Only": true}, "faults": [{"path": "/api/v1/namespaces/default/pods", "truncateAt": 300}],)"));
  EXPECT_EQ(Check(http1.kubeconfig(), "pods").err,
            "unexpected error when reading response body. Please retry. Original error: unexpected EOF\n");
  // The fault would take further requests too, so a count of 1 shows that the client stopped by
  // itself.
  EXPECT_EQ(CountPath(http1.RequestPaths(), "/api/v1/namespaces/default/pods"), 1) << "a cut body is not retried";
}

// A long gzipped list is judged as it streams in; cut late, after most of its items, it still
// ends the run with the error alone.
TEST(Transport, LongListsStreamAndACutOneLeavesNoPartialReport) {
  // With a single generated namespace the name needs one digit, hence "scale-0" in the fault's
  // path below.
  const std::string scale = R"({"scale": {"namespaces": 1, "objectsPerKind": 2000, "kinds": ["pods"]}})";
  e2e::SimCluster whole(scale);
  auto all = e2e::RunOrvasse({"--kubeconfig", whole.kubeconfig(), "check", "pods", "--includeOk"}, Quiet());
  EXPECT_EQ(all.exitCode, 0) << all.err;
  // A heading and 2000 pod lines make 2001 lines, and with no newline after the last one that is
  // 2000 newlines.
  EXPECT_EQ(std::count(all.out.begin(), all.out.end(), '\n'), 2000) << all.out.substr(0, 300);

  e2e::SimCluster cut(std::string(scale).insert(
      1, R"("faults": [{"path": "/api/v1/namespaces/scale-0/pods", "truncateAt": 400000}],)"));
  auto partial = e2e::RunOrvasse({"--kubeconfig", cut.kubeconfig(), "check", "pods", "--includeOk"}, Quiet());
  EXPECT_EQ(partial.exitCode, 2);
  // Pods judged before the cut must not reach the output: a partial list could look like a
  // complete and healthy report.
  EXPECT_EQ(partial.out, "");
  EXPECT_TRUE(partial.err.starts_with("stream error when reading response body")) << partial.err;
}

TEST(Transport, ConnectionAndCertificateFailures) {
  e2e::SimCluster sim(SmallCluster());
  // Needed for its CA, which has the same name as the first cluster's but another key.
  e2e::SimCluster other(SmallCluster());
  std::string url = sim.url() + "/api/v1/namespaces";

  std::string closedPort = e2e::ClosedPort();
  // The edit swaps the port number in the kubeconfig's text, so the run goes to a port where
  // nobody listens while sim keeps running.
  std::string refused = sim.EditedKubeconfig("token", std::to_string(sim.port()), closedPort);
  EXPECT_EQ(Check(refused, "pods").err, "Get \"https://127.0.0.1:" + closedPort +
                                            "/api/v1/namespaces\": dial tcp 127.0.0.1:" + closedPort +
                                            ": connect: connection refused\n");

  std::string strangeCa = sim.EditedKubeconfig("token", sim.caFile(), other.caFile());
  // The trusted CA matches the issuer by name, but the signature does not fit its key. That is why
  // the message names "simcluster-ca" as a candidate.
  EXPECT_EQ(
      Check(strangeCa, "pods").err,
      "Get \"" + url +
          "\": tls: failed to verify certificate: x509: certificate signed by unknown authority (possibly because "
          "of \"x509: ECDSA verification failure\" while trying to verify candidate authority certificate "
          "\"simcluster-ca\")\n");

  // This kubeconfig gives a name to check instead of the address in the URL, so changing it breaks
  // the match while the connection still works.
  std::string wrongName = sim.EditedKubeconfig("serverName", "kubernetes.default.svc", "wrong.example");
  auto mismatch = Check(wrongName, "pods");
  // The names in the certificate stand between the two checked parts of the message and are left
  // open.
  EXPECT_TRUE(mismatch.err.starts_with("Get \"" + url +
                                       "\": tls: failed to verify certificate: x509: certificate is valid for "))
      << mismatch.err;
  EXPECT_TRUE(mismatch.err.ends_with(", not wrong.example\n")) << mismatch.err;
  EXPECT_EQ(mismatch.err.find("127.0.0.1, "), std::string::npos) << "a DNS name is checked against DNS names only";
}

// A kubeconfig that names no CA leaves the trust to the system's roots, which SSL_CERT_FILE and
// SSL_CERT_DIR replace, as they do for the Go client.
TEST(Transport, WithoutACaTheSystemRootsDecideAndSslCertFileOrDirReplaceThem) {
  e2e::SimCluster sim(SmallCluster());
  // Removing the line leaves a kubeconfig with neither a CA nor permission to skip the check.
  std::string noCa = sim.EditedKubeconfig("insecure", "insecure-skip-tls-verify: true", "");
  const e2e::PrivateCaRoots roots(sim.caFile());
  for (const auto& c : roots.Cases()) {
    SCOPED_TRACE(c.roots);
    e2e::ProcessOptions options = Quiet();
    // Variables the case does not set are removed, or the settings of the machine running the
    // tests could decide the outcome.
    for (const char* name : {"SSL_CERT_FILE", "SSL_CERT_DIR"})
      if (!c.env.contains(name)) options.unsetEnv.push_back(name);
    options.extraEnv.insert(c.env.begin(), c.env.end());
    auto r = Check(noCa, "nodes", options);
    if (c.trusted) {
      EXPECT_EQ(r.exitCode, 0) << r.err;
      EXPECT_EQ(r.err, "");
    } else {
      EXPECT_EQ(r.exitCode, 2);
      // No candidate is named here, unlike with the strange CA above: these roots hold no
      // certificate with the issuer's name.
      EXPECT_EQ(r.err, "Get \"" + sim.url() +
                           "/api/v1/nodes\": tls: failed to verify certificate: x509: certificate signed by unknown "
                           "authority\n");
    }
  }
}

// Every attempt ends the same way, so the final message names no earlier one.
TEST(Transport, ServerClosingEveryConnectionEndsWithEof) {
  e2e::SimCluster sim(SmallCluster());
  std::string plain = sim.EditedKubeconfig("token", "https://", "http://");  // the TLS port closes on plain text
  auto r = Check(plain, "nodes");
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Get \"http://127.0.0.1:" + std::to_string(sim.port()) + "/api/v1/nodes\": EOF\n");
}

TEST(Transport, SilentServerEndsWithTheHandshakeTimeout) {
  // Supplies the kubeconfig; the run itself never contacts this cluster.
  e2e::SimCluster sim(SmallCluster());
  std::string port;
  int fd = e2e::LoopbackSocket(true, port);  // connections complete in the backlog, nobody ever answers
  std::string silent = sim.EditedKubeconfig("token", std::to_string(sim.port()), port);
  auto start = Clock::now();
  auto r = Check(silent, "pods");
  auto elapsed = Clock::now() - start;
  // The socket must stay open until the run is over. Closed earlier, it would turn the silence
  // into a refused or reset connection and another error.
  close(fd);
  EXPECT_EQ(r.err, "Get \"https://127.0.0.1:" + port + "/api/v1/namespaces\": net/http: TLS handshake timeout\n");
  // The handshake limit is ten seconds, well inside the 90 seconds Quiet allows the process.
  EXPECT_GE(elapsed, std::chrono::seconds(10));
}

// An exec plugin runs once per process, however many requests follow; its failures come
// wrapped as the request's error.
TEST(Transport, ExecCredentialsAreFetchedOnceAndTheirFailuresWrapped) {
  // Five namespaces mean six requests, enough to notice a plugin that runs once per request.
  e2e::SimCluster sim(NamespacesScenario(5));
  std::string plugin = sim.stateDir() + "/plugin.sh";
  // The script adds a line to plugin-runs each time it starts, then prints a credential with the
  // cluster's real token so that the requests succeed.
  std::ofstream(plugin) << "#!/bin/sh\necho run >> " << sim.stateDir() << "/plugin-runs\n"
                        << "printf '{\"apiVersion\":\"client.authentication.k8s.io/v1\",\"kind\":\"ExecCredential\","
                           "\"status\":{\"token\":\"%s\"}}' "
                        << sim.token() << "\n";
  // The new file is not executable by default, and the kubeconfig names it directly as the
  // command.
  chmod(plugin.c_str(), 0755);
  // The block takes the place of the token line, so it needs the same four-space indentation to
  // stay in the user's entry.
  std::string exec = "    exec:\n      apiVersion: client.authentication.k8s.io/v1\n      command: " + plugin +
                     "\n      interactiveMode: Never\n";
  std::string token = "    token: \"" + sim.token() + "\"\n";
  auto r = Check(sim.EditedKubeconfig("token", token, exec), "pods");
  EXPECT_EQ(r.exitCode, 2) << r.err;
  EXPECT_TRUE(r.out.starts_with("Pods is Critical\n> Pod ns-00/pod-ns-00")) << r.out;
  // A single "run" line after several requests shows that the credential was kept and used again.
  EXPECT_EQ(ReadFile(sim.stateDir() + "/plugin-runs"), "run\n");

  // /bin/false exits with 1 and prints nothing, so the run fails before it has any credential to
  // send.
  std::string failing =
      "    exec:\n      apiVersion: client.authentication.k8s.io/v1\n      command: /bin/false\n"
      "      interactiveMode: Never\n";
  EXPECT_EQ(Check(sim.EditedKubeconfig("token", token, failing), "pods").err,
            "Get \"" + sim.url() +
                "/api/v1/namespaces\": getting credentials: exec: executable /bin/false failed with "
                "exit code 1\n");
}

// Loopback is never proxied through the environment's proxy; a kubeconfig proxy-url is used
// for every request.
TEST(Transport, ProxyChoice) {
  e2e::SimCluster sim(SmallCluster());
  auto options = Quiet();
  // Nothing is expected to listen on port 1, so a run that used this proxy would fail; the normal
  // report proves that it was passed by.
  options.extraEnv["HTTPS_PROXY"] = "http://127.0.0.1:1";
  EXPECT_EQ(Check(sim.kubeconfig(), "pods", options).out, kSmallClusterReport);

  // The same dead address, now set in the kubeconfig, must be used even for loopback, and the
  // error shows that the proxy was dialled.
  std::string viaProxy =
      sim.EditedKubeconfig("token", "  cluster:\n", "  cluster:\n    proxy-url: http://127.0.0.1:1\n");
  EXPECT_EQ(Check(viaProxy, "pods").err, "Get \"" + sim.url() +
                                             "/api/v1/namespaces\": proxyconnect tcp: dial tcp 127.0.0.1:1: connect: "
                                             "connection refused\n");
}

// The lists of the namespaces go out ahead, 16 at most on their way, and are taken in
// namespace order: the report reads as a one-by-one walk.
TEST(Pipelining, OneRequestPerNamespaceTakenInOrderWithSixteenInFlight) {
  const int n = 60;
  // ns-05 is held back for two seconds, long enough to tell the requests sent before its answer
  // from those sent after.
  e2e::SimCluster sim(
      NamespacesScenario(n, R"(, "faults": [{"path": "/api/v1/namespaces/ns-05/pods", "delayMs": 2000}])"));
  auto r = Check(sim.kubeconfig(), "pods");
  EXPECT_EQ(r.exitCode, 2) << r.err;
  std::string expected = "Pods is Critical";
  for (int i = 0; i < n; ++i) {
    char line[96];
    std::snprintf(line, sizeof line, "\n> Pod ns-%02d/pod-ns-%02d is Critical. Status is Failed, reason: ", i, i);
    expected += line;
  }
  // Each line ends in "reason: " with an empty reason, so the last one has a single blank to
  // remove. The lines before it keep theirs.
  expected.pop_back();  // the report ends without trailing blanks
  EXPECT_EQ(r.out, expected);

  auto requests = sim.Requests();
  // One list of namespaces and 60 pod lists; the set of paths below shows that none was asked for
  // twice in place of another.
  ASSERT_EQ(requests.size(), static_cast<size_t>(n + 1));
  EXPECT_EQ(requests[0].path, "/api/v1/namespaces");
  std::set<std::string> paths;
  std::set<int> connections;
  for (const auto& request : requests) {
    paths.insert(request.path);
    connections.insert(request.connection);
  }
  EXPECT_EQ(paths.size(), static_cast<size_t>(n + 1)) << "one request per namespace";
  EXPECT_EQ(connections.size(), 1u);

  // While ns-05 is waited for, ns-06 ... ns-20 are on their way; ns-21 goes out only after.
  auto times = ArrivalTimes(sim);
  // The list being waited for counts towards the sixteen: ns-05 to ns-20 fill the window, and
  // ns-21 has to wait for ns-05 to finish.
  long long delayed = times.at("/api/v1/namespaces/ns-05/pods");
  // The limits leave room around the 2000 ms delay: ns-20 must arrive clearly before its end,
  // ns-21 no more than 100 ms ahead of it.
  EXPECT_LT(times.at("/api/v1/namespaces/ns-20/pods") - delayed, 1500);
  EXPECT_GE(times.at("/api/v1/namespaces/ns-21/pods") - delayed, 1900);
}

TEST(Pipelining, AFailedListDropsTheAnswersOnTheirWay) {
  const int n = 60;
  // The fault sits early in the list, so most of the 60 namespaces are still unrequested when it
  // strikes.
  e2e::SimCluster sim(
      NamespacesScenario(n, R"(, "faults": [{"path": "/api/v1/namespaces/ns-03/pods", "status": 403}])"));
  auto r = Check(sim.kubeconfig(), "pods");
  EXPECT_EQ(r.exitCode, 2);
  // ns-00 to ns-02 were answered and hold failed pods, yet nothing about them is printed once a
  // list fails.
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "pods is forbidden: User \"system:serviceaccount:monitoring:orvasse\" cannot list resource \"pods\" in API "
            "group \"\" in the namespace \"ns-03\"\n");
  // The namespace list, the three lists taken before ns-03, and a full window from ns-03 to ns-18
  // make at most 20 requests.
  EXPECT_LE(sim.Requests().size(), 1u + 3 + 16) << "nothing beyond the window is sent after the failure";
}

TEST(Pipelining, VeleroClientsPerNamespaceShareTheConnectionAndThePrefetch) {
  std::string names, objects;
  for (int i = 0; i < 30; ++i) {
    names += std::string(i ? "," : "") + "\"v" + std::to_string(i) + "\"";
  }
  // One namespace, v7, has a backup; the other 29 give empty lists and must add nothing to the
  // report.
  e2e::SimCluster sim("{\"namespaces\":[" + names +
                      R"(],"objects":{"v7":{"backups":[{"ref":"velero-backups/backup-partiallyfailed.yaml"}]}}})");
  auto r = Check(sim.kubeconfig(), "velerobackups");
  EXPECT_EQ(r.exitCode, 2) << r.err;
  EXPECT_TRUE(r.out.starts_with("VeleroBackups is Critical\n> VeleroBackup v7/")) << r.out;
  auto requests = sim.Requests();
  // 30 namespaces and the list that names them, with no discovery request for the custom resource.
  ASSERT_EQ(requests.size(), 31u);
  std::set<int> connections;
  for (const auto& request : requests) connections.insert(request.connection);
  EXPECT_EQ(connections.size(), 1u) << "no new TLS handshake per namespace";
}

}  // namespace
