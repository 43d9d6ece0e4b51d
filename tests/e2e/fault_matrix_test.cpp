// Every way the API server or the path to it can fail, one row each: the real binary against
// the simulated cluster, the exit status and the exact message, and never an OK for a cluster
// that could not be read. The cluster has trouble everywhere, so a fault that slipped through
// would show up as a report rather than an error.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <regex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "mount_namespace.h"
#include "process.h"
#include "scratch_files.h"
#include "simcluster.h"

namespace {

using testing_files::ReadFile;

std::string Base64(const std::string& bytes) {
  static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    unsigned n = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 2]);
    out += digits[(n >> 18) & 63];
    out += digits[(n >> 12) & 63];
    out += i + 1 < bytes.size() ? digits[(n >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? digits[n & 63] : '=';
  }
  return out;
}

// Whether text matches pattern, where "*" stands for any run of characters.
bool Matches(const std::string& text, const std::string& pattern) {
  std::string regex;
  for (char c : pattern) {
    if (c == '*') {
      regex += "[^]*";
    } else {
      if (std::string("\\^$.|?+()[]{}").find(c) != std::string::npos) regex += '\\';
      regex += c;
    }
  }
  return std::regex_match(text, std::regex(regex, std::regex::ECMAScript));
}

// Whether a report line or the summary says OK.
bool ReportsOk(const std::string& out) { return std::regex_search(out, std::regex("\\bOK\\b")); }

// Replaces the first occurrence of from in text; from must occur.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  size_t at = text.find(from);
  if (at == std::string::npos) throw std::runtime_error("no \"" + from + "\" in the kubeconfig");
  return text.replace(at, from.size(), to);
}

// A kubeconfig's text changed for a row: the simulated cluster, and another one whose CA has
// the same name.
using KubeconfigEdit =
    std::function<std::string(const std::string& text, const e2e::SimCluster& sim, const e2e::SimCluster& stranger)>;

struct Row {
  const char* fault;
  std::string scenario;  // members put in front of the fault-matrix scenario's (faults, server settings)
  std::string check;     // the check run
  KubeconfigEdit edit;   // nothing for the simulated cluster's kubeconfig as it is
  int exitCode;
  std::string err;  // standard error, "{url}" for the request URL of the check, "*" for any text
  std::string out = "";
  std::vector<std::string> words = {};  // options after the check's name
};

std::string Fault(const std::string& members) { return R"("faults": [{"path": "/api/v1/nodes", )" + members + "}],"; }

const std::string kDeepList =
    "{\"kind\":\"NodeList\",\"apiVersion\":\"v1\",\"items\":[{\"metadata\":{\"labels\":" + std::string(100000, '[') +
    std::string(100000, ']') + "}}]}";
const std::string kInvalidUtf8List =
    "{\"kind\":\"NodeList\",\"apiVersion\":\"v1\",\"items\":[{\"metadata\":{\"name\":\"node-\xff\xfe\"},"
    "\"status\":{\"conditions\":[{\"type\":\"Ready\",\"status\":\"False\"}]}}]}";
const std::string kResetCause = "read tcp 127.0.0.1:*->127.0.0.1:*: read: connection reset by peer";
const std::string kBodyRead = "unexpected error when reading response body. Please retry. Original error: ";
const std::string kStreamCut =
    "stream error when reading response body, may be caused by closed connection. Please retry. Original error: "
    "stream error: stream ID *; INTERNAL_ERROR; received from peer\n";

const std::vector<Row>& Rows() {
  static const std::vector<Row> rows = {
      {"connection refused", "", "nodes",
       [](const std::string& text, const e2e::SimCluster& sim, const e2e::SimCluster&) {
         return Replaced(text, ":" + std::to_string(sim.port()), ":" + e2e::ClosedPort());
       },
       2, "Get \"https://127.0.0.1:*/api/v1/nodes\": dial tcp 127.0.0.1:*: connect: connection refused\n"},
      {"reset in the middle of the body", Fault(R"("resetAt": 40)"), "nodes", nullptr, 2,
       kBodyRead + kResetCause + "\n"},
      {"reset in the middle of the body, HTTP/1.1", R"("server": {"http1Only": true},)" + Fault(R"("resetAt": 40)"),
       "nodes", nullptr, 2, kBodyRead + kResetCause + "\n"},
      {"body cut short", Fault(R"("truncateAt": 40)"), "nodes", nullptr, 2, kStreamCut},
      {"body cut short, HTTP/1.1 only", R"("server": {"http1Only": true},)" + Fault(R"("truncateAt": 40)"), "nodes",
       nullptr, 2, kBodyRead + "unexpected EOF\n"},
      {"gzip stream cut short", Fault(R"("gzip": true, "truncateAt": 40)"), "nodes", nullptr, 2, kStreamCut},
      {"gzip stream corrupt", Fault(R"("gzip": "corrupt")"), "nodes", nullptr, 2, kBodyRead + "flate: corrupt input\n"},
      {"gzip stream short in an answer that ends well", Fault(R"("gzip": "short")"), "nodes", nullptr, 2,
       "couldn't get version/kind; json parse error: unexpected end of JSON input\n"},
      // libcurl, which inflated answers before, named no cause here.
      {"a byte after the gzip stream", Fault(R"("gzip": "trailing")"), "nodes", nullptr, 2, kBodyRead + "\n"},
      {"JSON announced as gzip", Fault(R"("headers": {"Content-Encoding": "gzip"})"), "nodes", nullptr, 2,
       kBodyRead + "gzip: invalid header\n"},
      // The client's own limits are minutes long; the run's time limit ends these waits.
      {"a server that stalls before the headers",
       Fault(R"("delayMs": 600000)"),
       "nodes",
       nullptr,
       3,
       "",
       "*Unknown*Timed out after 2 s, still waiting for the API server*",
       {"--timeout", "2"}},
      {"a server that stalls mid-body",
       Fault(R"("stallAt": 40)"),
       "nodes",
       nullptr,
       3,
       "",
       "*Unknown*Timed out after 2 s, still waiting for the API server*",
       {"--timeout", "2"}},
      {"401", Fault(R"("status": 401)"), "nodes", nullptr, 2, "Unauthorized\n"},
      {"403", Fault(R"("status": 403)"), "nodes", nullptr, 2,
       "nodes is forbidden: User \"*\" cannot list resource \"nodes\" in API group \"\" at the cluster scope\n"},
      {"404", Fault(R"("status": 404)"), "nodes", nullptr, 2,
       "the server could not find the requested resource (get nodes)\n"},
      {"500", Fault(R"("status": 500, "message": "etcdserver: request timed out")"), "nodes", nullptr, 2,
       "etcdserver: request timed out\n"},
      {"503 without Retry-After", Fault(R"("status": 503)"), "nodes", nullptr, 2,
       "the server is currently unable to handle the request\n"},
      {"503 with Retry-After until the retries run out", Fault(R"("status": 503, "retryAfter": 0)"), "nodes", nullptr,
       2, "the server is currently unable to handle the request\n"},
      {"429 until the retries run out", Fault(R"("status": 429, "retryAfter": 0)"), "nodes", nullptr, 2,
       "the server has received too many requests and has asked us to try again later (get nodes)\n"},
      {"200 carrying a Status",
       Fault(R"("status": 200, "message": "the cluster is shutting down", "reason": "ServiceUnavailable")"), "nodes",
       nullptr, 2, "the cluster is shutting down\n"},
      {"200 carrying a proxy's HTML page",
       Fault(R"("body": "<html><body>502 Bad Gateway</body></html>", "contentType": "text/html")"), "nodes", nullptr, 2,
       "serializer for text/html doesn't exist\n"},
      {"a list of the wrong kind",
       Fault(
           R"("body": "{\"kind\":\"PodList\",\"apiVersion\":\"v1\",\"items\":[]}", "contentType": "application/json")"),
       "nodes", nullptr, 2, "the server answered with kind \"PodList\" where \"NodeList\" was expected (get nodes)\n"},
      {"invalid UTF-8", Fault(R"("bodyBase64": ")" + Base64(kInvalidUtf8List) + "\""), "nodes", nullptr, 2,
       "couldn't decode the answer: The input is not valid UTF-8\n"},
      {"nesting deep enough to break a recursive parser", Fault(R"("bodyBase64": ")" + Base64(kDeepList) + "\""),
       "nodes", nullptr, 2, "couldn't get version/kind; json parse error: invalid character '[' exceeded max depth\n"},
      {"a 1 GiB body", Fault(R"("streamBytes": 1073741825)"), "nodes", nullptr, 2,
       "Get \"{url}\": the answer is larger than 1024 MiB\n"},
      // Followed, as Go's client follows it, to a path the server does not know.
      {"redirect", Fault(R"("status": 302, "body": "", "headers": {"Location": "/api/v1/moved"})"), "nodes", nullptr, 2,
       "the server could not find the requested resource (get nodes)\n"},
      {"the namespace list failing after some lists came back",
       R"("faults": [{"path": "/api/v1/namespaces/team-b/pods", "status": 500, "message": "etcdserver: leader changed"}],)",
       "pods", nullptr, 2, "etcdserver: leader changed\n"},
      // Only a namespace that does not exist, or may not be read, is let through.
      {"a named namespace that cannot be read",
       R"("faults": [{"path": "/api/v1/namespaces/team-a", "status": 500, "message": "etcdserver: leader changed"}],)",
       "pods",
       nullptr,
       2,
       "etcdserver: leader changed\n",
       "",
       {"--namespace", "team-a"}},
      {"unknown CA (another CA of the same name)", "", "nodes",
       [](const std::string& text, const e2e::SimCluster& sim, const e2e::SimCluster& stranger) {
         return Replaced(text, sim.caFile(), stranger.caFile());
       },
       2,
       "Get \"{url}\": tls: failed to verify certificate: x509: certificate signed by unknown authority (possibly "
       "because of \"x509: ECDSA verification failure\" while trying to verify candidate authority certificate "
       "\"simcluster-ca\")\n"},
      {"an expired server certificate", R"("server": {"expiredCertificate": true},)", "nodes", nullptr, 2,
       "Get \"{url}\": tls: failed to verify certificate: x509: certificate has expired or is not yet valid: current "
       "time * is after *\n"},
      {"a certificate for another name", "", "nodes",
       [](const std::string& text, const e2e::SimCluster&, const e2e::SimCluster&) {
         return Replaced(
             text, "    certificate-authority: ", "    tls-server-name: wrong.example\n    certificate-authority: ");
       },
       2,
       "Get \"{url}\": tls: failed to verify certificate: x509: certificate is valid for localhost, kubernetes, "
       "kubernetes.default, kubernetes.default.svc, kubernetes.default.svc.cluster.local, not wrong.example\n"},
  };
  return rows;
}

// The row's scenario served, and its check run with kubeconfigs (texts) and extra words.
class RowRun {
 public:
  RowRun(const Row& row, const e2e::SimCluster& stranger)
      : row_(row),
        stranger_(stranger),
        sim_(e2e::SimCluster::ScenarioFile("fault-matrix.json").insert(1, row.scenario)) {}

  const e2e::SimCluster& sim() const { return sim_; }

  // Writes the kubeconfig, with the row's edit, to a file of its own; returns its path.
  std::string Write(const std::string& kubeconfigText) {
    std::string text = row_.edit ? row_.edit(kubeconfigText, sim_, stranger_) : kubeconfigText;
    std::string file = sim_.stateDir() + "/kubeconfig-row-" + std::to_string(files_++);
    std::ofstream(file) << text;
    return file;
  }

  e2e::ProcessResult Run(const std::string& kubeconfigFile, const std::vector<std::string>& extra = {}) const {
    return RunCheck({"--kubeconfig", kubeconfigFile}, extra, e2e::AgentEnvironment());
  }

  // The check run as in a pod: no kubeconfig, the service variables naming the row's cluster.
  e2e::ProcessResult RunInPod(const std::vector<std::string>& extra = {}) const {
    return RunCheck({}, extra, e2e::PodEnvironment(std::to_string(sim_.port())));
  }

  // The row's message with the URL of the check's request put in.
  std::string ExpectedErr() const {
    std::string err = row_.err;
    for (size_t at; (at = err.find("{url}")) != std::string::npos;)
      err.replace(at, 5, sim_.url() + "/api/v1/" + row_.check);
    return err;
  }

 private:
  e2e::ProcessResult RunCheck(std::vector<std::string> args, const std::vector<std::string>& extra,
                              e2e::ProcessOptions options) const {
    args.insert(args.end(), {"check", row_.check});
    args.insert(args.end(), row_.words.begin(), row_.words.end());
    args.insert(args.end(), extra.begin(), extra.end());
    options.timeout = std::chrono::seconds(60);
    return e2e::RunOrvasse(args, options);
  }

  const Row& row_;
  const e2e::SimCluster& stranger_;
  e2e::SimCluster sim_;
  int files_ = 0;
};

// Calls check for every row, a few rows at a time: each row serves a cluster of its own.
void ForEveryRow(const std::function<void(const Row&)>& check) {
  constexpr size_t kAtOnce = 4;
  const std::vector<Row>& rows = Rows();
  for (size_t start = 0; start < rows.size(); start += kAtOnce) {
    std::vector<std::future<void>> batch;
    for (size_t i = start; i < std::min(rows.size(), start + kAtOnce); ++i)
      batch.push_back(std::async(std::launch::async, [&check, &rows, i] { check(rows[i]); }));
    for (auto& done : batch) done.get();
  }
}

TEST(FaultMatrix, EveryFaultEndsInItsMessageAndNeverInOk) {
  e2e::SimCluster stranger(e2e::SimCluster::ScenarioFile("fault-matrix.json"));
  ForEveryRow([&](const Row& row) {
    SCOPED_TRACE(row.fault);
    RowRun run(row, stranger);
    auto r = run.Run(run.Write(ReadFile(run.sim().kubeconfig())));
    EXPECT_EQ(r.exitCode, row.exitCode);
    EXPECT_TRUE(Matches(r.err, run.ExpectedErr())) << r.err;
    EXPECT_TRUE(Matches(r.out, row.out)) << r.out;
    EXPECT_FALSE(ReportsOk(r.out)) << r.out;
  });
}

// A marker that every credential below carries; it must never be printed.
const std::string kMarker = "SWEEP-MARKER-5e1f";

void WriteExecutable(const std::string& path, const std::string& text) {
  std::ofstream(path) << text;
  chmod(path.c_str(), 0755);
}

// The simulated cluster's kubeconfig with its user's token line replaced by user lines.
std::string WithUser(const e2e::SimCluster& sim, const std::string& userLines) {
  return Replaced(ReadFile(sim.kubeconfig()), "    token: \"" + sim.token() + "\"\n", userLines);
}

std::string ExecUser(const std::string& plugin) {
  return "    exec:\n      apiVersion: client.authentication.k8s.io/v1\n      command: " + plugin +
         "\n      interactiveMode: Never\n";
}

// Kubeconfigs whose every secret carries the marker: token, token file, client key, password,
// exec plugin output. (The proxy password has a run of its own.)
std::vector<std::string> MarkedKubeconfigs(const e2e::SimCluster& sim) {
  std::string tokenFile = sim.stateDir() + "/marked-token";
  std::ofstream(tokenFile) << kMarker << "-token-file\n";
  std::string plugin = sim.stateDir() + "/marked-plugin.sh";
  WriteExecutable(plugin,
                  "#!/bin/sh\nprintf '{\"apiVersion\":\"client.authentication.k8s.io/v1\",\"kind\":"
                  "\"ExecCredential\",\"status\":{\"token\":\"" +
                      kMarker + "-exec\"}}'\n");
  // Text before a PEM block is skipped, so the key still works.
  std::string key = kMarker + "-key\n" + ReadFile(sim.clientKeyFile());
  return {
      WithUser(sim, "    token: \"" + kMarker + "-token\"\n    tokenFile: \"" + tokenFile +
                        "\"\n    client-certificate-data: \"" + Base64(ReadFile(sim.clientCertFile())) +
                        "\"\n    client-key-data: \"" + Base64(key) + "\"\n"),
      WithUser(sim, "    username: \"admin\"\n    password: \"" + kMarker + "-password\"\n"),
      WithUser(sim, ExecUser(plugin)),
  };
}

// Kubeconfigs that fail before any request, each around a marked secret.
std::vector<std::string> BrokenMarkedKubeconfigs(const e2e::SimCluster& sim) {
  std::string notJson = sim.stateDir() + "/marked-not-json.sh";
  WriteExecutable(notJson, "#!/bin/sh\necho 'token " + kMarker + "-exec is not JSON'\n");
  std::string wrongVersion = sim.stateDir() + "/marked-wrong-version.sh";
  WriteExecutable(wrongVersion,
                  "#!/bin/sh\nprintf '{\"apiVersion\":\"v9\",\"kind\":\"ExecCredential\",\"status\":"
                  "{\"token\":\"" +
                      kMarker + "-exec\"}}'\n");
  const std::string& url = sim.url();
  return {
      WithUser(sim, "    token: \"" + kMarker + "-token\"\n    username: admin\n    password: \"" + kMarker + "\"\n"),
      WithUser(sim, "    token: \"" + kMarker + "-token\"\n  : : [\n"),
      WithUser(sim, "    client-certificate-data: \"" + Base64(ReadFile(sim.clientCertFile())) +
                        "\"\n    client-key-data: \"" + Base64(kMarker + " is no key") + "\"\n"),
      WithUser(sim, "    client-certificate-data: \"" + Base64(ReadFile(sim.clientCertFile())) +
                        "\"\n    client-key-data: \"" + kMarker + "!\"\n"),
      WithUser(sim, "    token: \"" + kMarker + "\\u0001\"\n"),
      WithUser(sim, "    tokenFile: /nonexistent/" + kMarker + "\n    token: \"" + kMarker + "\"\n"),
      WithUser(sim, ExecUser(notJson)),
      WithUser(sim, ExecUser(wrongVersion)),
      Replaced(ReadFile(sim.kubeconfig()), "    certificate-authority: ",
               "    proxy-url: \"http://u:" + kMarker + "@[::1\"\n    certificate-authority: "),
      Replaced(ReadFile(sim.kubeconfig()), url, "https://u:" + kMarker + "@127.0.0.1:" + e2e::ClosedPort()),
      Replaced(ReadFile(sim.kubeconfig()), "    certificate-authority: \"" + sim.caFile() + "\"",
               "    certificate-authority-data: \"" + Base64(kMarker) + "\""),
  };
}

// Every mode of output: plain or verbose, text or JSON.
const std::vector<std::vector<std::string>> kModes = {
    {}, {"--verbose"}, {"--outputJson"}, {"--verbose", "--outputJson"}};

// One way of running the check with marked secrets: what to show when it fails (the
// kubeconfig), and the run with the words of a mode.
struct MarkedRun {
  std::string shown;
  std::function<e2e::ProcessResult(const std::vector<std::string>& mode)> run;
};

// The row's check with each kubeconfig text, written to a file of its own.
std::vector<MarkedRun> WithKubeconfigs(RowRun& run, const std::vector<std::string>& kubeconfigs) {
  std::vector<MarkedRun> runs;
  for (const std::string& kubeconfig : kubeconfigs) {
    std::string file = run.Write(kubeconfig);
    runs.push_back({kubeconfig, [&run, file](const std::vector<std::string>& mode) { return run.Run(file, mode); }});
  }
  return runs;
}

// Runs each way in every mode, a few at a time, and expects the marker nowhere in the output;
// also the exit status when one is given. Returns the runs of the first mode (plain text).
std::vector<e2e::ProcessResult> SweepModes(const std::vector<MarkedRun>& ways, const std::string& what,
                                           std::optional<int> exitCode = std::nullopt) {
  std::vector<e2e::ProcessResult> plain;
  std::vector<std::future<std::pair<std::string, e2e::ProcessResult>>> runs;
  for (const MarkedRun& way : ways) {
    for (const auto& mode : kModes) {
      runs.push_back(std::async(std::launch::async, [&way, mode] { return std::make_pair(way.shown, way.run(mode)); }));
    }
  }
  for (size_t i = 0; i < runs.size(); ++i) {
    auto [shown, r] = runs[i].get();
    EXPECT_EQ(r.out.find(kMarker), std::string::npos) << what << "\n" << shown << "\n" << r.out;
    EXPECT_EQ(r.err.find(kMarker), std::string::npos) << what << "\n" << shown << "\n" << r.err;
    if (exitCode) {
      EXPECT_EQ(r.exitCode, *exitCode) << what << "\n" << shown << "\n" << r.err;
    }
    if (i % kModes.size() == 0) plain.push_back(r);
  }
  return plain;
}

TEST(FaultMatrix, NoSecretReachesTheOutput) {
  e2e::SimCluster stranger(e2e::SimCluster::ScenarioFile("fault-matrix.json"));
  ForEveryRow([&](const Row& row) {
    if (row.scenario.find("streamBytes") != std::string::npos) return;  // only the size matters there
    RowRun run(row, stranger);
    SweepModes(WithKubeconfigs(run, MarkedKubeconfigs(run.sim())), row.fault);
  });
  // Through a proxy that is not there: no request reaches any fault, so once is enough.
  const Row noFault{"kubeconfig errors", "", "pods", nullptr, 2, ""};
  RowRun run(noFault, stranger);
  SweepModes(WithKubeconfigs(run, {Replaced(ReadFile(run.sim().kubeconfig()), "    certificate-authority: ",
                                            "    proxy-url: \"http://proxy-user:" + kMarker + "-proxy@127.0.0.1:" +
                                                e2e::ClosedPort() + "\"\n    certificate-authority: ")}),
             "proxy", 2);
  SweepModes(WithKubeconfigs(run, BrokenMarkedKubeconfigs(run.sim())), "kubeconfig errors", 2);
}

// The pod's service account, whose token file carries the marker and which the cluster accepts,
// so that the faults are met after authentication too. The files sit at their fixed paths in a
// private mount namespace; one row at a time, since each row's cluster has a CA of its own.
TEST(FaultMatrix, NoServiceAccountTokenReachesTheOutput) {
  std::string why;
  if (!e2e::EnterPrivateMountNamespace(why)) GTEST_SKIP() << why;
  // A tmpfs over /var/run hides the machine's own files; unmounting it removes ours.
  e2e::MountTmpfs("/var/run", 1 << 20, 64);
  const std::string token = kMarker + "-service-account", files = e2e::kServiceAccountDir;
  e2e::SimCluster stranger(e2e::SimCluster::ScenarioFile("fault-matrix.json"));
  for (const Row& listed : Rows()) {
    // A fault of the kubeconfig's own has no place in a pod; only the size matters with the 1 GiB body.
    if (listed.edit || listed.scenario.find("streamBytes") != std::string::npos) continue;
    Row row = listed;
    row.scenario = R"("auth": {"tokens": [")" + token + R"("]},)" + row.scenario;
    RowRun run(row, stranger);
    testing_files::WriteFile(files + "/token", token + "\n");
    testing_files::WriteFile(files + "/ca.crt", ReadFile(run.sim().caFile()));
    auto plain = SweepModes(
        {{"the service account", [&run](const std::vector<std::string>& mode) { return run.RunInPod(mode); }}},
        row.fault);
    // The row's own message: the token got the run as far as the fault.
    EXPECT_TRUE(Matches(plain.at(0).err, run.ExpectedErr())) << row.fault << "\n" << plain.at(0).err;
  }
  e2e::Unmount("/var/run");
}

}  // namespace
