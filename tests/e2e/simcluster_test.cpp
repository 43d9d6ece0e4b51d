// The simulated cluster's own behaviour, seen through curl: wire shapes, authentication,
// faults, gzip and scale mode. The product's tests rely on each of these being right.
#include "simcluster.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures.h"
#include "process.h"
#include "scratch_files.h"

namespace {

using testing_files::ReadFile;

// The outcome of one curl run. exitCode is curl's own and status is the HTTP one, so a transfer
// that breaks halfway can show a status of 200 beside a nonzero exitCode. Without an answer curl
// reports the status as 000, which reads as 0.
struct CurlResult {
  int exitCode = -1;
  int status = 0;
  // curl's spelling, "2" or "1.1"; the cluster's request log writes "2.0" for the same protocol.
  std::string httpVersion;
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;
  std::string err;
  // Wall time around the whole curl process, its start included, so a test can rely on a lower
  // bound but hardly on an upper one.
  std::chrono::milliseconds elapsed{0};
};

// One GET with the cluster's token (unless the extra arguments bring other credentials).
CurlResult Curl(const e2e::SimCluster& sim, const std::string& path, std::vector<std::string> extra = {},
                bool token = true) {
  // Body, headers and token go through fixed file names in the state directory, so two calls on
  // the same cluster must not overlap.
  std::string dir = sim.stateDir();
  if (token) {
    // curl reads the header from this file through the "@" form of -H, which keeps the token out
    // of its argument list. The temporary stream closes at the end of the statement, so the file
    // is complete before curl starts.
    std::ofstream(dir + "/curl-auth") << "Authorization: Bearer " << sim.token() << "\n";
    extra.insert(extra.begin(), {"-H", "@" + dir + "/curl-auth"});
  }
  // Body and headers go to files, which leaves standard output to the -w line alone. -sS drops the
  // progress meter but keeps error messages for err, and --max-time ends a hanging request after
  // 20 seconds.
  std::vector<std::string> argv{"/usr/bin/env",
                                "curl",
                                "-sS",
                                "--max-time",
                                "20",
                                "--cacert",
                                sim.caFile(),
                                "-o",
                                dir + "/body",
                                "-D",
                                dir + "/headers",
                                "-w",
                                "%{http_code} %{http_version}"};
  argv.insert(argv.end(), extra.begin(), extra.end());
  argv.push_back(sim.url() + path);
  // A curl that fails before any answer may write neither file. Without the removal the previous
  // call's body and headers would then be read as this one's.
  std::remove((dir + "/body").c_str());
  std::remove((dir + "/headers").c_str());
  auto start = std::chrono::steady_clock::now();
  auto r = e2e::RunProcess(argv);
  CurlResult out;
  out.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  out.exitCode = r.exitCode;
  out.err = r.err;
  // The -w text "200 2" becomes status 200 and httpVersion "2".
  std::istringstream w(r.out);
  w >> out.status >> out.httpVersion;
  out.body = ReadFile(dir + "/body");
  std::istringstream headers(ReadFile(dir + "/headers"));
  for (std::string line; std::getline(headers, line);) {
    auto colon = line.find(':');
    // Skips the status line, such as "HTTP/2 200", and the blank line that ends the headers.
    if (colon == std::string::npos) continue;
    std::string name = line.substr(0, colon);
    // HTTP/1.1 may send names in any case while HTTP/2 uses lower case; folding them lets one
    // lookup serve both. The cast to unsigned char is needed because tolower is undefined for
    // negative values.
    for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string value = line.substr(colon + 1);
    // The split was at the first colon, so later colons stay in the value. For a value of blanks
    // alone find_first_not_of gives npos, and the erase empties it.
    value.erase(0, value.find_first_not_of(' '));
    if (!value.empty() && value.back() == '\r') value.pop_back();
    // A name that comes twice keeps its last value.
    out.headers[name] = value;
  }
  return out;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The bodies are compared as text, not parsed: key order, escapes and the final newline are part
// of what is tested, and a JSON parser would hide them.
TEST(SimClusterServer, ServesDocumentsShapedLikeTheApiServer) {
  e2e::SimCluster sim(e2e::SimCluster::ScenarioFile("wire-shapes.json"));

  auto pods = Curl(sim, "/api/v1/namespaces/apps/pods");
  ASSERT_EQ(pods.status, 200) << pods.body;
  EXPECT_EQ(pods.headers["content-type"], "application/json");
  // A built-in list puts kind and apiVersion first; the custom resource list further down has
  // apiVersion first and kind after the items.
  EXPECT_TRUE(pods.body.starts_with(R"({"kind":"PodList","apiVersion":"v1","metadata":{"resourceVersion":")"))
      << pods.body.substr(0, 200);
  EXPECT_TRUE(Contains(pods.body, R"("items":[{"metadata":{"name":"coredns-6799fbcd5-h2kqp","generateName")"))
      << "built-in items carry no kind or apiVersion";
  EXPECT_TRUE(Contains(pods.body, R"("namespace":"apps")")) << "objects move to the namespace they are listed in";
  // The raw string holds literal backslashes, so this is the escaped form of a<b && c>d as it
  // stands in the body.
  EXPECT_TRUE(Contains(pods.body, R"("note":"a\u003cb \u0026\u0026 c\u003ed")")) << "Go's HTML-safe escapes";
  // The pattern takes any UTC time to the second in the years 2000 to 2099, so the test does not
  // depend on the day it runs.
  EXPECT_TRUE(std::regex_search(pods.body, std::regex(R"("creationTimestamp":"20\d\d-\d\d-\d\dT\d\d:\d\d:\d\dZ")")));
  EXPECT_FALSE(Contains(pods.body, "@now"));
  EXPECT_TRUE(pods.body.ends_with("]}\n"));

  auto backups = Curl(sim, "/apis/velero.io/v1/namespaces/apps/backups");
  ASSERT_EQ(backups.status, 200) << backups.body;
  EXPECT_TRUE(backups.body.starts_with(
      R"({"apiVersion":"velero.io/v1","items":[{"apiVersion":"velero.io/v1","kind":"Backup","metadata":{"annotations")"))
      << "custom resources come with sorted keys";
  EXPECT_TRUE(backups.body.ends_with(R"(],"kind":"BackupList","metadata":{"continue":"","resourceVersion":"1482290"}})"
                                     "\n"));

  // An unserved version, an unknown resource, a path outside the API and a pod's log all give the
  // plain-text 404, not a Status object.
  for (const char* path : {"/apis/velero.io/v2/namespaces/apps/backups", "/apis/apps/v1/namespaces/apps/widgets",
                           "/healthz", "/api/v1/namespaces/apps/pods/inline/log"}) {
    SCOPED_TRACE(path);
    auto missing = Curl(sim, path);
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(missing.headers["content-type"], "text/plain; charset=utf-8");
    EXPECT_EQ(missing.body, "404 page not found\n");
  }
  // Here the resource is known and the object is missing, which gives a JSON Status instead. The
  // first pair fixes the element type, so the second can be plain braces.
  for (const auto& [resource, name] : {std::pair{"persistentvolumes", "pv-1"}, {"namespaces", "nosuch"}}) {
    auto missing = Curl(sim, "/api/v1/" + std::string(resource) + "/" + name);
    EXPECT_EQ(missing.status, 404);
    // For pv-1 the message reads persistentvolumes \"pv-1\" not found: the quotes stay escaped
    // because they sit inside a JSON string.
    EXPECT_EQ(missing.body, R"({"kind":"Status","apiVersion":"v1","metadata":{},"status":"Failure","message":")" +
                                std::string(resource) + R"( \")" + name + R"(\" not found","reason":"NotFound",)" +
                                R"("details":{"name":")" + name + R"(","kind":")" + resource + R"("},"code":404})" +
                                "\n");
  }
  // Fetched alone, an object carries its kind and apiVersion, unlike the same object as a list
  // item.
  auto ns = Curl(sim, "/api/v1/namespaces/apps");
  EXPECT_EQ(ns.status, 200);
  EXPECT_TRUE(ns.body.starts_with(R"({"kind":"Namespace","apiVersion":"v1","metadata":{"name":"apps",)")) << ns.body;
}

// Each case sends one request, so the last log entry belongs to it. The token and the password
// both contain "sekrit", which lets one search of the raw log at the end cover the two of them.
TEST(SimClusterServer, AuthenticatesLikeTheApiServerAndNeverLogsSecrets) {
  e2e::SimCluster sim(R"({"namespaces": ["default"], "auth": {"tokens": ["sekrit-token-1"],
                          "basic": [{"username": "admin", "password": "sekrit-pass"}]}})");
  testing_files::ScratchDir scratch;
  // This certificate is refused with an HTTP 401, not by a failed handshake, and its subject is
  // still logged although no user is.
  testing_files::KeyPair intruder = testing_files::MakeKeyPair(scratch, "ec", "/CN=intruder");
  std::string foreignCert = scratch.Write("foreign.crt", intruder.certPem);
  std::string foreignKey = scratch.Write("foreign.key", intruder.keyPem, 0600);
  std::string unauthorized = testing_files::ReadFixture("api-errors/status-401-unauthorized.json");

  struct Case {
    const char* name;
    std::vector<std::string> args;
    int status;
    const char* user;
    // The log keeps the scheme word alone, also for a refused credential: a wrong token is logged
    // as "Bearer" with an empty user.
    const char* scheme;      // as logged
    const char* clientCert;  // as logged
  };
  const char* kSa = "system:serviceaccount:monitoring:orvasse";
  std::vector<Case> cases = {
      {"no credential", {}, 401, "", "", ""},
      {"wrong token", {"-H", "Authorization: Bearer nope"}, 401, "", "Bearer", ""},
      {"token", {"-H", "Authorization: Bearer sekrit-token-1"}, 200, kSa, "Bearer", ""},
      {"basic", {"-u", "admin:sekrit-pass"}, 200, "admin", "Basic", ""},
      {"wrong basic", {"-u", "admin:nope"}, 401, "", "Basic", ""},
      {"client certificate",
       {"--cert", sim.clientCertFile(), "--key", sim.clientKeyFile()},
       200,
       "orvasse-test",
       "",
       "O=system:masters,CN=orvasse-test"},
      {"foreign certificate", {"--cert", foreignCert, "--key", foreignKey}, 401, "", "", "CN=intruder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // With token=true Curl would add the cluster's own bearer header beside the credential under
    // test.
    auto r = Curl(sim, "/api/v1/namespaces", c.args, /*token=*/false);
    EXPECT_EQ(r.status, c.status);
    if (c.status == 401) {
      EXPECT_EQ(r.body, unauthorized) << "the API server's 401 body, byte for byte";
    }
    auto log = sim.Requests();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().user, c.user);
    EXPECT_EQ(log.back().authorization, c.scheme);
    EXPECT_EQ(log.back().clientCert, c.clientCert);
  }
  EXPECT_FALSE(Contains(ReadFile(sim.stateDir() + "/requests.log"), "sekrit"));
}

TEST(SimClusterServer, FaultsTakeTheirRequestsOnBothProtocols) {
  // One request per fault of the file, in its order.
  const std::string scenario = e2e::SimCluster::ScenarioFile("faults.json");
  for (const char* protocol : {"--http2", "--http1.1"}) {
    SCOPED_TRACE(protocol);
    // A new cluster per protocol starts with unused faults and an empty log, so the counts and log
    // positions below hold in both rounds.
    e2e::SimCluster sim(scenario);
    std::vector<std::string> args{protocol};

    // The fault takes requests 0 and 1; request 2 finds it used up and gets the normal answer
    // without Retry-After.
    for (int i = 0; i < 3; ++i) {
      auto r = Curl(sim, "/api/v1/namespaces", args);
      EXPECT_EQ(r.status, i < 2 ? 429 : 200) << "request " << i;
      EXPECT_EQ(r.headers.count("retry-after"), i < 2 ? 1u : 0u);
      if (i < 2) {
        EXPECT_EQ(r.body, "Too many requests, please try again later.\n");
      }
    }
    auto reset = Curl(sim, "/api/v1/nodes", args);
    EXPECT_TRUE(reset.exitCode == 55 || reset.exitCode == 56) << reset.exitCode;  // failed send or receive
    EXPECT_TRUE(Contains(reset.err, "Connection reset by peer")) << reset.err;

    auto cut = Curl(sim, "/api/v1/namespaces/default/pods", args);
    // The exit code is left open because curl names a cut transfer differently per protocol. The
    // 100 bytes that did arrive are still in the body file.
    EXPECT_NE(cut.exitCode, 0);
    EXPECT_EQ(cut.body.size(), 100u);

    auto garbage = Curl(sim, "/api/v1/persistentvolumes", args);
    EXPECT_EQ(garbage.status, 200);
    EXPECT_EQ(garbage.headers["content-type"], "application/json");
    EXPECT_FALSE(garbage.body.starts_with("{"));

    // The fault changes the delay and the content type but leaves the body a normal
    // DeploymentList, so the header contradicts the JSON.
    auto slow = Curl(sim, "/apis/apps/v1/namespaces/default/deployments", args);
    EXPECT_EQ(slow.status, 200);
    EXPECT_EQ(slow.headers["content-type"], "text/html");
    EXPECT_TRUE(slow.body.starts_with(R"({"kind":"DeploymentList")"));
    EXPECT_GE(slow.elapsed.count(), 400);

    auto forbidden = Curl(sim, "/apis/batch/v1/namespaces/default/jobs", args);
    EXPECT_EQ(forbidden.status, 403);
    EXPECT_EQ(
        forbidden.body,
        R"({"kind":"Status","apiVersion":"v1","metadata":{},"status":"Failure","message":"jobs.batch is forbidden: User \"system:serviceaccount:monitoring:orvasse\" cannot list resource \"jobs\" in API group \"batch\" in the namespace \"default\"","reason":"Forbidden","details":{"group":"batch","kind":"jobs"},"code":403})"
        "\n");

    // A namespace's own path counts as a request in that namespace.
    auto forbiddenGet = Curl(sim, "/api/v1/namespaces/default", args);
    EXPECT_EQ(forbiddenGet.status, 403);
    EXPECT_EQ(
        forbiddenGet.body,
        R"({"kind":"Status","apiVersion":"v1","metadata":{},"status":"Failure","message":"namespaces \"default\" is forbidden: User \"system:serviceaccount:monitoring:orvasse\" cannot get resource \"namespaces\" in API group \"\" in the namespace \"default\"","reason":"Forbidden","details":{"name":"default","kind":"namespaces"},"code":403})"
        "\n");

    // The list over all namespaces has its own path, so it meets another fault than the namespaced
    // jobs list above.
    auto down = Curl(sim, "/apis/batch/v1/jobs", args);
    EXPECT_EQ(down.status, 503);
    EXPECT_EQ(down.body, "<html>down</html>");

    auto fromFile = Curl(sim, "/api/v1/pods", args);
    EXPECT_EQ(fromFile.status, 401);
    EXPECT_EQ(fromFile.body, testing_files::ReadFixture("api-errors/status-401-unauthorized.json"));

    auto log = sim.Requests();
    // Three namespace requests and eight single ones make 11, one entry per Curl call.
    ASSERT_EQ(log.size(), 11u);
    // fault is the zero-based position of the fault that took the request, and -1 means none did:
    // request 2 came after the 429s had run out.
    EXPECT_EQ(log[0].fault, 0);
    EXPECT_EQ(log[2].fault, -1);
    EXPECT_EQ(log[3].status, 0) << "a reset is logged without a status";
    EXPECT_EQ(log[0].httpVersion, std::string(protocol) == "--http2" ? "2.0" : "1.1");
  }
}

TEST(SimClusterServer, CompressesOnlyLargeBodiesForTheExactGzipToken) {
  e2e::SimCluster sim(e2e::SimCluster::ScenarioFile("gzip-small-threshold.json"));
  auto plain = Curl(sim, "/api/v1/namespaces/default/pods");
  ASSERT_EQ(plain.status, 200);
  // The gzip checks below mean something only for a body well above the threshold, so a small one
  // stops the test here.
  ASSERT_GT(plain.body.size(), 2000u);

  for (const char* protocol : {"--http2", "--http1.1"}) {
    SCOPED_TRACE(protocol);
    // --compressed makes curl unpack the answer, and the explicit header replaces the longer list
    // of encodings curl would send by itself.
    auto gzipped =
        Curl(sim, "/api/v1/namespaces/default/pods", {protocol, "--compressed", "-H", "Accept-Encoding: gzip"});
    EXPECT_EQ(gzipped.headers["content-encoding"], "gzip");
    EXPECT_EQ(gzipped.headers["vary"], "Accept-Encoding");
    EXPECT_EQ(gzipped.body, plain.body);
    // HTTP/2 has no Transfer-Encoding header, so chunking can be seen on HTTP/1.1 alone.
    if (std::string(protocol) == "--http1.1") {
      EXPECT_EQ(gzipped.headers["transfer-encoding"], "chunked");
    }
  }
  // The same large list with "gzip;q=1" stays plain, as the server looks for the bare token and
  // does not weigh q-values.
  auto qvalue = Curl(sim, "/api/v1/namespaces/default/pods", {"-H", "Accept-Encoding: gzip;q=1"});
  EXPECT_EQ(qvalue.headers.count("content-encoding"), 0u);
  auto small = Curl(sim, "/version", {"-H", "Accept-Encoding: gzip"});
  EXPECT_EQ(small.headers.count("content-encoding"), 0u);
  auto log = sim.Requests();
  // The entries are in call order: 0 plain, 1 and 2 gzipped, 3 the q-value request, 4 the small
  // one.
  ASSERT_EQ(log.size(), 5u);
  EXPECT_TRUE(log[1].gzip);
  EXPECT_FALSE(log[3].gzip);
}

TEST(SimClusterServer, OffersHttp2UnlessToldHttp1Only) {
  e2e::SimCluster both(R"({"namespaces": ["default"]})");
  // curl's --http2 offers both protocols in the TLS handshake, so the server's choice decides; the
  // second cluster answers the same offer with 1.1.
  EXPECT_EQ(Curl(both, "/version", {"--http2"}).httpVersion, "2");
  e2e::SimCluster http1(R"({"namespaces": ["default"], "server": {"http1Only": true}})");
  EXPECT_EQ(Curl(http1, "/version", {"--http2"}).httpVersion, "1.1");
}

// libcurl 7.88 resets each finished HTTP/2 stream unless Content-Length and the last DATA frame
// tell it the end; an nghttp2 server then drops the connection after 1000 of them, which
// kube-apiserver never does. A check over more than 1000 namespaces must not hit that.
TEST(SimClusterServer, KeepsOneHttp2ConnectionForThousandsOfRequests) {
  e2e::SimCluster sim(R"({"scale": {"namespaces": 1200, "objectsPerKind": 1, "kinds": ["deployments"]}})");
  std::string config = sim.stateDir() + "/curl-urls";
  {
    // The inner block closes the file, and so flushes it, before curl reads it.
    std::ofstream out(config);
    for (int i = 0; i < 1200; ++i) {
      char ns[16];
      // Generated names are padded to the width of the last index: 1200 namespaces end at
      // scale-1199 and so need four digits, while 120 need three.
      std::snprintf(ns, sizeof ns, "scale-%04d", i);
      out << "url = \"" << sim.url() << "/apis/apps/v1/namespaces/" << ns << "/deployments\"\noutput = /dev/null\n";
    }
  }
  std::ofstream(sim.stateDir() + "/curl-auth") << "Authorization: Bearer " << sim.token() << "\n";
  // One curl process must send all the requests, since a connection cannot outlive its process;
  // the Curl helper starts a new one per call. Up to 16 transfers run at once.
  auto r = e2e::RunProcess({"/usr/bin/env", "curl", "-sS", "--http2", "--parallel", "--parallel-max", "16", "--cacert",
                            sim.caFile(), "-H", "@" + sim.stateDir() + "/curl-auth", "-K", config});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  auto log = sim.Requests();
  ASSERT_EQ(log.size(), 1200u);
  // Had the server dropped the connection after 1000 streams, the last request would carry another
  // number than the first.
  EXPECT_EQ(log.back().connection, log.front().connection);
}

TEST(SimClusterServer, ScaleModeAddsGeneratedNamespacesAfterTheListedOnes) {
  e2e::SimCluster sim(R"({"namespaces": ["first"], "scale": {"namespaces": 120, "objectsPerKind": 3}})");
  auto namespaces = Curl(sim, "/api/v1/namespaces");
  // The pattern itself contains a parenthesis followed by a quote, which would end a plain raw
  // string, hence the "re" delimiter.
  std::regex name(R"re("metadata":\{"name":"([^"]+)")re");
  std::vector<std::string> names;
  for (std::sregex_iterator it(namespaces.body.begin(), namespaces.body.end(), name), end; it != end; ++it)
    names.push_back((*it)[1]);
  // One listed namespace and 120 generated ones, numbered 000 to 119.
  ASSERT_EQ(names.size(), 121u);
  EXPECT_EQ(names[0], "first");
  EXPECT_EQ(names[1], "scale-000");
  EXPECT_EQ(names[120], "scale-119");

  auto pods = Curl(sim, "/api/v1/namespaces/scale-007/pods");
  // objectsPerKind 3 gives the suffixes 0, 1 and 2, so a "-3" would be one object too many.
  EXPECT_TRUE(Contains(pods.body, R"("name":"storefront-6c9f8d7b5-q4x7z-0","generateName")"));
  EXPECT_TRUE(Contains(pods.body, R"("name":"storefront-6c9f8d7b5-q4x7z-2","generateName")"));
  EXPECT_FALSE(Contains(pods.body, "-q4x7z-3"));
  EXPECT_FALSE(Contains(pods.body, "@@SIM"));
  auto schedules = Curl(sim, "/apis/velero.io/v1/namespaces/scale-119/schedules");
  EXPECT_TRUE(Contains(schedules.body, R"("namespace":"scale-119")"));
  EXPECT_TRUE(std::regex_search(schedules.body, std::regex(R"("lastBackup":"20\d\d-\d\d-\d\dT\d\d:\d\d:\d\dZ")")));
  // Generated objects go to the generated namespaces; a listed one without objects of its own
  // answers with an empty list.
  EXPECT_TRUE(Contains(Curl(sim, "/api/v1/namespaces/first/pods").body, R"("items":[]})")) << "listed: empty";
}

// With server.cacheAnswers a benchmark times the clients, not the server: an answer is built
// once per URL and served again from memory, the same bytes plain or gzipped. What a fault takes
// or authentication refuses is neither kept nor served from memory.
TEST(SimClusterServer, CachedAnswersGoOnlyToAuthenticatedRequestsNoFaultTakes) {
  e2e::SimCluster sim(R"({"server": {"gzipThreshold": 2000, "cacheAnswers": true}, "namespaces": ["default"],
      "objects": {"default": {"pods": [{"ref": "pods/podlist-kube-system-running-succeeded.json"}]}},
      "faults": [{"path": "/api/v1/namespaces/default/pods", "status": 500, "times": 1}]})");
  const std::string pods = "/api/v1/namespaces/default/pods";
  // The fault's single use goes to this request, so the next one is the first to build the answer.
  EXPECT_EQ(Curl(sim, pods).status, 500);
  auto built = Curl(sim, pods);
  ASSERT_EQ(built.status, 200);
  // The kept answer was built for a plain request, yet it also serves this gzip one.
  auto gzipped = Curl(sim, pods, {"--compressed", "-H", "Accept-Encoding: gzip"});
  EXPECT_EQ(gzipped.headers["content-encoding"], "gzip");
  EXPECT_EQ(gzipped.body, built.body);
  EXPECT_EQ(Curl(sim, pods).body, built.body);
  // The URL is already in memory at this point, so a 401 shows that authentication comes before
  // the lookup.
  EXPECT_EQ(Curl(sim, pods, {}, /*token=*/false).status, 401);
  // The query belongs to the URL that is looked up, so this is a new answer and not the stored
  // list.
  EXPECT_EQ(Curl(sim, pods + "?labelSelector=k8s-app%3Dnone").status, 200);

  auto log = sim.Requests();
  ASSERT_EQ(log.size(), 6u);
  std::vector<bool> cached;
  for (const auto& r : log) cached.push_back(r.cached);
  // In order: the fault's 500, the first build, gzip and plain from memory, the 401, and the new
  // URL. The extra parentheses keep the commas inside the braces from splitting the macro's
  // arguments.
  EXPECT_EQ(cached, (std::vector<bool>{false, false, true, true, false, false}));
}

// The constructor itself must throw, and its message must carry the server's reason; a cluster
// that starts is the failure here.
TEST(SimClusterServer, BadScenarioStopsTheStartWithItsReason) {
  struct Case {
    const char* scenario;
    const char* reason;
  };
  // A misspelled key and a value of the wrong type are both errors, so a typing mistake in a
  // scenario cannot silently weaken a test.
  for (const auto& c : std::vector<Case>{
           {R"({"namespaces": ["default"], "objetcs": {}})", R"(scenario: unknown key "objetcs")"},
           {R"({"server": {"cacheAnswers": "yes"}})", "server.cacheAnswers must be true or false"},
       }) {
    SCOPED_TRACE(c.scenario);
    try {
      e2e::SimCluster sim(c.scenario);
      FAIL() << "the server started";
    } catch (const std::exception& e) {
      EXPECT_TRUE(Contains(e.what(), c.reason)) << e.what();
    }
  }
}

}  // namespace
