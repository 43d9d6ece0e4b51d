// How the real binary finds and reaches the cluster when a monitoring agent starts it: every
// kind of credential, the choice between a kubeconfig file and the pod's service account, and
// broken configuration, which ends with one line on stderr, exit status 2 and no secret shown.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "mount_namespace.h"
#include "process.h"
#include "scratch_files.h"
#include "shared_cluster_test.h"
#include "simcluster.h"

namespace fs = std::filesystem;

namespace {

using testing_files::ReadFile;
using testing_files::WriteFile;

// Already ends with the newline, so it is compared with the whole standard error; most other
// expected texts get theirs at the comparison.
constexpr const char* kNotInPod =
    "unable to load in-cluster configuration, KUBERNETES_SERVICE_HOST and KUBERNETES_SERVICE_PORT must be defined\n";
// The users and the subject the simulated server is expected to record. Kubernetes takes a
// certificate's user name from the CN of its subject, so kCertUser has to match the CN in
// kCertSubject.
constexpr const char* kTokenUser = "system:serviceaccount:monitoring:orvasse";
constexpr const char* kCertSubject = "O=system:masters,CN=orvasse-test";
constexpr const char* kCertUser = "orvasse-test";
// As connection.json configures it: a colon and non-ASCII text must survive the basic encoding.
constexpr const char* kPassword = "pw:Geheimnis-\u00fc";
// Compared with the whole of standard output, so even a trailing newline would fail the tests.
constexpr const char* kHealthy = "Pods is Ok";

// text as a JSON string literal; enough for PEM blocks.
std::string JsonString(const std::string& text) {
  // Newlines are the only characters escaped: a PEM line break becomes a backslash and an n. Text
  // holding quotes or backslashes would give invalid JSON.
  std::string out = "\"";
  for (char c : text) out += c == '\n' ? std::string("\\n") : std::string(1, c);
  return out + "\"";
}

// Tests that expect kNotInPod skip themselves when this is true, since the binary would then find
// real credentials at the fixed path.
bool MachineIsAPod() { return access((std::string(e2e::kServiceAccountDir) + "/token").c_str(), F_OK) == 0; }

// sim_ is used from static helpers and is shared state, so its record of requests carries on from
// test to test. Tests count those requests, which is why SetUp empties the record first. Scratch
// files and the plugin counter, by contrast, start anew with each test's fixture object.
class Connection : public e2e::SharedClusterTest<Connection> {
 public:
  static constexpr const char* kScenario = "connection.json";

 protected:
  void SetUp() override { sim_->ClearRequests(); }

  static e2e::ProcessResult CheckPods(std::vector<std::string> args,
                                      const e2e::ProcessOptions& options = e2e::AgentEnvironment()) {
    // The options in args end up before "check", so they are read as options of the root command.
    // args is taken by value because it is extended here.
    args.insert(args.end(), {"check", "pods"});
    return e2e::RunOrvasse(args, options);
  }

  // The default kubeconfig with its user's fields replaced by userLines.
  static std::string WithUser(const std::string& userLines) {
    // The token line has to match the file's text exactly, indentation and newline included.
    // userLines is spliced in as it is, so it must bring its own four-space indentation and final
    // newline.
    return sim_->EditedKubeconfig("token", "    token: \"" + sim_->token() + "\"\n", userLines);
  }

  // A kubeconfig whose user runs a plugin that prints output, complains on stderr and exits
  // with exitCode; version is v1 or v1beta1, for the configuration and the credential alike.
  std::string ExecKubeconfig(const std::string& version, const std::string& output, int exitCode = 0,
                             const std::string& complaint = "") {
    // Numbering gives each kubeconfig of a test its own plugin, so building a later case does not
    // overwrite an earlier one's output.
    std::string plugin = scratch_ + "/plugin-" + std::to_string(++plugins_);
    // The output sits in a file that the script prints with cat, so the JSON's quotes never pass
    // through shell quoting.
    WriteFile(plugin + ".out", output);
    // complaint is the format string of the shell's printf: a backslash and n in it become a
    // newline, and it must not contain a single quote or a stray percent sign. The output is
    // printed even when exitCode is not 0, so a failing plugin can still deliver a complete
    // credential.
    WriteFile(plugin, "#!/bin/sh\ncat '" + plugin + ".out'\nprintf '" + complaint + "' >&2\nexit " +
                          std::to_string(exitCode) + "\n");
    chmod(plugin.c_str(), 0755);
    // The v1 form of the exec configuration requires interactiveMode, while v1beta1 works without
    // it. Leaving it out of the v1beta1 case checks that as well.
    return WithUser("    exec:\n      apiVersion: client.authentication.k8s.io/" + version +
                    "\n      command: " + plugin + "\n" + (version == "v1" ? "      interactiveMode: Never\n" : ""));
  }
  static std::string Credential(const std::string& version, const std::string& status) {
    // status is inserted as raw JSON, so callers can pass a complete object or one that lacks a
    // part.
    return R"({"apiVersion":"client.authentication.k8s.io/)" + version + R"(","kind":"ExecCredential","status":)" +
           status + "}";
  }
  static std::string CertificateStatus(const std::string& keyFile) {
    // The certificate is always the client's own; passing another certificate's key file produces
    // the mismatched pair that one of the plugin cases needs.
    return R"({"clientCertificateData":)" + JsonString(ReadFile(sim_->clientCertFile())) + R"(,"clientKeyData":)" +
           JsonString(ReadFile(keyFile)) + "}";
  }

  // Texts that must never be printed: the token, the password, the key material.
  static std::vector<std::string> Secrets() {
    // "Geheimnis" is part of kPassword and also of the wrong and stale credentials in the tests,
    // so printing a rejected one is noticed too.
    std::vector<std::string> secrets{sim_->token(), "Geheimnis"};
    // Key files are split into lines because a partial leak counts as well. The PEM header and
    // footer are no secret, and lines under 16 characters are left out because they could match by
    // chance. The server's key is included since some cases hand it to the client as a key that
    // does not fit.
    for (const std::string& key : {sim_->clientKeyFile(), sim_->stateDir() + "/server.key"}) {
      std::istringstream lines(ReadFile(key));
      for (std::string line; std::getline(lines, line);)
        if (!line.starts_with("-----") && line.size() >= 16) secrets.push_back(line);
    }
    // This kubeconfig holds the key encoded once more in base64, so none of the PEM lines
    // collected above would match it.
    std::string certData = ReadFile(sim_->kubeconfig("certData"));
    size_t keyData = certData.find("client-key-data: \"");
    // The marker found above is 18 characters long, so an offset of 80 starts 62 characters into
    // the value, beyond the encoded PEM header that keys have in common. The marker must be in the
    // file for the offset to mean anything.
    secrets.push_back(certData.substr(keyData + 80, 40));  // well inside the encoded key
    return secrets;
  }
  static void ExpectNoSecrets(const e2e::ProcessResult& r, const std::string& label) {
    // Both streams are searched, because the program writes its messages to either, depending on
    // the failure.
    for (const auto& secret : Secrets()) {
      EXPECT_EQ(r.out.find(secret), std::string::npos) << label << ": a secret on stdout";
      EXPECT_EQ(r.err.find(secret), std::string::npos) << label << ": a secret on stderr: " << r.err;
    }
  }

  // Has to stay before scratch_: members are initialised in the order of their declaration, and
  // scratch_ takes its path from this one.
  testing_files::ScratchDir scratchDir_{"orvasse-connection"};
  const std::string scratch_ = scratchDir_.path();
  // Raised before use, so the first plugin of a test is plugin-1, a name that one expected error
  // text contains.
  int plugins_ = 0;
};

// Each case has to reach the server with exactly the credential it configures and nothing else: a
// token or password shows in authorization with an empty clientCert, a certificate the other way
// round. The plugin cases must look to the server just like the same credential written in the
// file.
TEST_F(Connection, EveryKindOfCredentialReachesTheServerAsConfigured) {
  struct Case {
    std::string name;
    std::string kubeconfig;
    std::string authorization;  // the scheme the server saw
    std::string clientCert;     // the subject the server saw
    std::string user;
    // Empty for the cases that connect by address, since TLS sends no server name for an IP
    // address. tls-server-name fills it, yet the Host header checked below stays the address and
    // port.
    std::string sni;
  } cases[] = {
      {"token", sim_->kubeconfig("token"), "Bearer", "", kTokenUser, ""},
      {"token file", sim_->kubeconfig("tokenFile"), "Bearer", "", kTokenUser, ""},
      {"certificate files", sim_->kubeconfig("certFiles"), "", kCertSubject, kCertUser, ""},
      {"certificate data", sim_->kubeconfig("certData"), "", kCertSubject, kCertUser, ""},
      {"username and password", WithUser(std::string("    username: nagios\n    password: \"") + kPassword + "\"\n"),
       "Basic", "", "nagios", ""},
      {"exec v1beta1 token",
       ExecKubeconfig("v1beta1", Credential("v1beta1", R"({"token":")" + sim_->token() + R"("})")), "Bearer", "",
       kTokenUser, ""},
      {"exec v1 certificate", ExecKubeconfig("v1", Credential("v1", CertificateStatus(sim_->clientKeyFile()))), "",
       kCertSubject, kCertUser, ""},
      {"insecure", sim_->kubeconfig("insecure"), "Bearer", "", kTokenUser, ""},
      {"tls-server-name", sim_->kubeconfig("serverName"), "Bearer", "", kTokenUser, "kubernetes.default.svc"},
  };
  for (const auto& c : cases) {
    // Cleared for each case, as the count below is for a single run.
    sim_->ClearRequests();
    auto r = CheckPods({"--kubeconfig", c.kubeconfig});
    EXPECT_EQ(r.out, kHealthy) << c.name;
    EXPECT_EQ(r.exitCode, 0) << c.name << ": " << r.err;
    EXPECT_EQ(r.err, "") << c.name;
    auto requests = sim_->Requests();
    // A healthy run sends two requests, and both must carry the credential. ASSERT ends the whole
    // test here, so a wrong count also leaves the remaining cases unchecked.
    ASSERT_EQ(requests.size(), 2u) << c.name;
    for (const auto& request : requests) {
      EXPECT_EQ(request.authorization, c.authorization) << c.name;
      EXPECT_EQ(request.clientCert, c.clientCert) << c.name;
      EXPECT_EQ(request.user, c.user) << c.name;
      EXPECT_EQ(request.sni, c.sni) << c.name;
      EXPECT_EQ(request.host, "127.0.0.1:" + std::to_string(sim_->port())) << c.name;
    }
  }
}

// These kubeconfigs are well formed and the refusal comes from the server, so the message is the
// same bare word for a token, a password and a plugin's token. With -v the progress line is
// already on standard output when the run fails, which is why that case expects output.
TEST_F(Connection, RejectedCredentialsEndWithUnauthorized) {
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {"wrong token", {"--kubeconfig", WithUser("    token: wrong-Geheimnis\n")}, ""},
      {"wrong password",
       {"--kubeconfig", WithUser("    username: nagios\n    password: \"pw:Geheimnis-falsch\"\n")},
       ""},
      {"exec plugin with a stale token",
       {"--kubeconfig", ExecKubeconfig("v1", Credential("v1", R"({"token":"stale-Geheimnis"})"))},
       ""},
      {"wrong token, verbose",
       {"-v", "--kubeconfig", WithUser("    token: wrong-Geheimnis\n")},
       "Preparing check data ...\n"},
  };
  for (const auto& c : cases) {
    auto r = CheckPods(c.args);
    EXPECT_EQ(r.exitCode, 2) << c.name;
    EXPECT_EQ(r.out, c.out) << c.name;
    EXPECT_EQ(r.err, "Unauthorized\n") << c.name;
    // The rejected values contain "Geheimnis", so this also covers credentials the server does not
    // know.
    ExpectNoSecrets(r, c.name);
  }
}

// Configuration that cannot work ends the run before anything is sent.
TEST_F(Connection, BrokenKubeconfigsEndWithTheLibraryTextAndSendNothing) {
  const std::string state = sim_->stateDir();
  // Many cases change one detail of a working kubeconfig. In "bad base64" the value starts with
  // "LS_t", and the underscore, which standard base64 does not have, is at index 2: hence "input
  // byte 2". "CA file holding a key" names a readable PEM file without a certificate in it, so it
  // fails later and with another text than the CA file that does not exist. A context with an
  // unknown cluster gives the same text as having no current context.
  struct Case {
    std::string name;
    std::string kubeconfig;
    std::string error;  // "<file>" stands for the kubeconfig's path
  } cases[] = {
      {"YAML error", sim_->EditedKubeconfig("token", "current-context: simcluster\n", "current-context: a: b\n"),
       "error loading config file \"<file>\": yaml: line 14: mapping values are not allowed in this context"},
      {"no current context", sim_->EditedKubeconfig("token", "current-context: simcluster\n", ""),
       "invalid configuration: no configuration has been provided, try setting KUBERNETES_MASTER environment "
       "variable"},
      {"unknown context", sim_->EditedKubeconfig("token", "current-context: simcluster\n", "current-context: gone\n"),
       "invalid configuration: [context was not found for specified context: gone, cluster has no server defined]"},
      {"context naming an unknown cluster",
       sim_->EditedKubeconfig("token", "    cluster: simcluster\n", "    cluster: gone\n"),
       "invalid configuration: no configuration has been provided, try setting KUBERNETES_MASTER environment "
       "variable"},
      {"missing client certificate file",
       sim_->EditedKubeconfig("certFiles", sim_->clientCertFile(), state + "/missing.crt"),
       "invalid configuration: unable to read client-cert " + state + "/missing.crt for simcluster-user due to open " +
           state + "/missing.crt: no such file or directory"},
      {"missing CA file", sim_->EditedKubeconfig("token", sim_->caFile(), state + "/missing-ca.crt"),
       "invalid configuration: unable to read certificate-authority " + state +
           "/missing-ca.crt for simcluster due to open " + state + "/missing-ca.crt: no such file or directory"},
      {"CA file holding a key", sim_->EditedKubeconfig("token", sim_->caFile(), sim_->clientKeyFile()),
       "unable to load root certificates: no valid certificate authority data seen"},
      {"bad base64", sim_->EditedKubeconfig("certData", "client-key-data: \"LS0t", "client-key-data: \"LS_t"),
       "error loading config file \"<file>\": illegal base64 data at input byte 2"},
      {"CA and insecure",
       sim_->EditedKubeconfig("token", "  cluster:\n", "  cluster:\n    insecure-skip-tls-verify: true\n"),
       "specifying a root certificates file with the insecure flag is not allowed"},
      {"key of another certificate", sim_->EditedKubeconfig("certFiles", sim_->clientKeyFile(), state + "/server.key"),
       "tls: private key does not match public key"},
      {"token and password",
       WithUser("    token: \"" + sim_->token() + "\"\n    username: nagios\n    password: \"" + kPassword + "\"\n"),
       "invalid configuration: more than one authentication method found for simcluster-user; found [token "
       "basicAuth], only one is allowed"},
      {"missing token file", sim_->EditedKubeconfig("tokenFile", sim_->tokenFile(), state + "/missing-token"),
       "open " + state + "/missing-token: no such file or directory"},
      {"auth provider",
       WithUser("    auth-provider:\n      name: oidc\n      config:\n        id-token: \"" + sim_->token() + "\"\n"),
       "no Auth Provider found for name \"oidc\""},
  };
  // Not const, because the placeholder in error is replaced in place.
  for (auto& c : cases) {
    auto r = CheckPods({"--kubeconfig", c.kubeconfig});
    if (size_t at = c.error.find("<file>"); at != std::string::npos) c.error.replace(at, 6, c.kubeconfig);
    EXPECT_EQ(r.exitCode, 2) << c.name;
    EXPECT_EQ(r.out, "") << c.name;
    EXPECT_EQ(r.err, c.error + "\n") << c.name;
    ExpectNoSecrets(r, c.name);
  }
  // Nothing clears the record inside the loop, so this one check covers all the cases together.
  EXPECT_EQ(sim_->Requests().size(), 0u);
}

// The plugin runs when the first request needs credentials, not when the configuration is loaded.
// Its failures are therefore wrapped in the text of that request, the GET of the namespaces,
// although the request itself never leaves.
TEST_F(Connection, ExecPluginFailuresNameThePluginNeverTheCredential) {
  std::string token = R"({"token":")" + sim_->token() + R"("})";
  // Braced initialisers are evaluated in order, so the failing plugin, whose text names plugin-1,
  // must remain the first case that calls ExecKubeconfig. It prints a valid token and exits with
  // 3, so the exit code has to win over the output. "cut output" drops the last two characters,
  // the closing braces of the status and of the whole object. In "other version" the kubeconfig
  // asks for v1 and the plugin answers with v1beta1.
  struct Case {
    std::string name;
    std::string kubeconfig;
    std::string cause;
    std::string complaint;  // the plugin's own stderr, passed on unchanged
  } cases[] = {
      {"failing plugin", ExecKubeconfig("v1", Credential("v1", token), 3, "session expired\\n"),
       "exec: executable " + scratch_ + "/plugin-1 failed with exit code 3", "session expired\n"},
      {"cut output", ExecKubeconfig("v1", Credential("v1", token).substr(0, Credential("v1", token).size() - 2)),
       "decoding stdout: couldn't get version/kind; json parse error: unexpected end of JSON input"},
      {"other version", ExecKubeconfig("v1", Credential("v1beta1", token)),
       "exec plugin is configured to use API version client.authentication.k8s.io/v1, plugin returned version "
       "client.authentication.k8s.io/v1beta1"},
      {"no status", ExecKubeconfig("v1", R"({"apiVersion":"client.authentication.k8s.io/v1","kind":"ExecCredential"})"),
       "exec plugin didn't return a status field"},
      {"key without certificate",
       ExecKubeconfig("v1",
                      Credential("v1", R"({"clientKeyData":)" + JsonString(ReadFile(sim_->clientKeyFile())) + "}")),
       "exec plugin returned only certificate or key, not both"},
      {"key of another certificate",
       ExecKubeconfig("v1", Credential("v1", CertificateStatus(sim_->stateDir() + "/server.key"))),
       "failed parsing client key/certificate: tls: private key does not match public key"},
  };
  for (const auto& c : cases) {
    auto r = CheckPods({"--kubeconfig", c.kubeconfig});
    EXPECT_EQ(r.exitCode, 2) << c.name;
    EXPECT_EQ(r.out, "") << c.name;
    // What the plugin wrote comes first, as it appears while the plugin runs; the program's own
    // error line follows.
    EXPECT_EQ(r.err,
              c.complaint + "Get \"" + sim_->url() + "/api/v1/namespaces\": getting credentials: " + c.cause + "\n")
        << c.name;
    ExpectNoSecrets(r, c.name);
  }
  EXPECT_EQ(sim_->Requests().size(), 0u) << "nothing is sent without credentials";
}

// No --kubeconfig: $HOME/.kube/config when it is there, else the pod's service account;
// outside a pod that ends the run.
TEST_F(Connection, DefaultKubeconfigOrServiceAccount) {
  if (MachineIsAPod()) GTEST_SKIP() << "this machine is a pod: the service account would be found";
  const std::string home = scratch_ + "/home", broken = scratch_ + "/broken";
  WriteFile(home + "/.kube/config", ReadFile(sim_->kubeconfig()));
  WriteFile(broken + "/.kube/config", "a: b: c\n");
  // A folder or a dangling link at the place of the default file counts as no file at all, so
  // these homes end in kNotInPod. The link to a real kubeconfig must work like the file itself.
  fs::create_directories(scratch_ + "/folder/.kube/config");
  fs::create_directories(scratch_ + "/dangling/.kube");
  fs::create_symlink(scratch_ + "/missing", scratch_ + "/dangling/.kube/config");
  fs::create_directories(scratch_ + "/linked/.kube");
  fs::create_symlink(sim_->kubeconfig(), scratch_ + "/linked/.kube/config");
  fs::create_directories(scratch_ + "/bare");

  // Port 1 in the --kubeapiurl cases and the nonexistent path given to --kubetoken show that a
  // kubeconfig file in use overrides both options: the runs succeed all the same. The unparsable
  // default file comes with service variables set, to show that a broken file is an error and does
  // not lead on to the service account. An explicit --kubeconfig that names a missing file is an
  // error too, even with a good default file in HOME.
  struct Case {
    std::string name;
    std::optional<std::string> home;  // nullopt: HOME unset
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    int exitCode;
    std::string out;
    std::string err;
  } cases[] = {
      {"default file", home, {}, {}, 0, kHealthy, ""},
      {"HOME with a trailing slash", home + "/", {}, {}, 0, kHealthy, ""},
      {"HOME relative to the working folder", "home", {}, {}, 0, kHealthy, ""},
      {"default file through a symbolic link", scratch_ + "/linked", {}, {}, 0, kHealthy, ""},
      {"empty --kubeconfig", home, {"--kubeconfig", ""}, {}, 0, kHealthy, ""},
      {"--kubeapiurl with the default file", home, {"--kubeapiurl", "https://127.0.0.1:1"}, {}, 0, kHealthy, ""},
      {"--kubeapiurl with an explicit file",
       std::nullopt,
       {"-H", "https://127.0.0.1:1", "-k", sim_->kubeconfig()},
       {},
       0,
       kHealthy,
       ""},
      {"--kubetoken", home, {"--kubetoken", "/nonexistent/token", "-t", "x"}, {}, 0, kHealthy, ""},
      {"HOME unset", std::nullopt, {}, {}, 2, "", kNotInPod},
      {"HOME empty", "", {}, {}, 2, "", kNotInPod},
      {"no .kube folder", scratch_ + "/bare", {}, {}, 2, "", kNotInPod},
      {"config is a folder", scratch_ + "/folder", {}, {}, 2, "", kNotInPod},
      {"config is a dangling link", scratch_ + "/dangling", {}, {}, 2, "", kNotInPod},
      {"KUBECONFIG is not read", std::nullopt, {}, {{"KUBECONFIG", sim_->kubeconfig()}}, 2, "", kNotInPod},
      {"service variables without the service account",
       std::nullopt,
       {},
       {{"KUBERNETES_SERVICE_HOST", "127.0.0.1"}, {"KUBERNETES_SERVICE_PORT", std::to_string(sim_->port())}},
       2,
       "",
       "open /var/run/secrets/kubernetes.io/serviceaccount/token: no such file or directory\n"},
      {"unparsable default file",
       broken + "//",
       {},
       {{"KUBERNETES_SERVICE_HOST", "127.0.0.1"}, {"KUBERNETES_SERVICE_PORT", std::to_string(sim_->port())}},
       2,
       "",
       "error loading config file \"" + broken +
           "/.kube/config\": yaml: line 1: mapping values are not allowed in this context\n"},
      {"--kubeconfig naming a missing file",
       home,
       {"--kubeconfig", "missing/config"},
       {},
       2,
       "",
       "stat missing/config: no such file or directory\n"},
      {"--kubeconfig naming a folder",
       home,
       {"--kubeconfig", scratch_},
       {},
       2,
       "",
       "error loading config file \"" + scratch_ + "\": read " + scratch_ + ": is a directory\n"},
  };
  for (const auto& c : cases) {
    auto options = e2e::AgentEnvironment();
    // Makes the relative paths of the cases resolve: HOME "home" leads to the good kubeconfig,
    // while "missing/config" does not exist and is reported as it was typed.
    options.workingDirectory = scratch_;
    if (c.home) {
      options.extraEnv["HOME"] = *c.home;
    } else {
      // Takes both steps: one drops a value the options may set, the other removes a value the
      // child would inherit. An empty HOME is a case of its own and goes through the branch above.
      options.extraEnv.erase("HOME");
      options.unsetEnv.push_back("HOME");
    }
    for (const auto& [name, value] : c.env) {
      options.extraEnv[name] = value;
      // The agent's environment may list the name among the variables to unset, which would
      // contradict the value just given.
      std::erase(options.unsetEnv, name);
    }
    auto r = CheckPods(c.args, options);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.name << ": " << r.err;
    EXPECT_EQ(r.out, c.out) << c.name;
    EXPECT_EQ(r.err, c.err) << c.name;
  }
}

// Only a file that is there but cannot be read is an error; a HOME the user may not enter
// hides the file like a missing one.
TEST_F(Connection, UnreadableDefaultFileIsAnErrorUnreachableOneIsNot) {
  // Switching to another user takes root, and root itself could read the file whatever its mode,
  // so the test means nothing without the switch.
  if (getuid() != 0 || access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "needs root and setpriv";
  if (MachineIsAPod()) GTEST_SKIP() << "this machine is a pod: the service account would be found";
  // The supplementary groups are cleared along with the user and group, as one of root's groups
  // might otherwise still grant access.
  auto asNobody = [&](const std::string& home) {
    auto options = e2e::AgentEnvironment();
    options.extraEnv["HOME"] = home;
    return e2e::RunProcess(
        {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", e2e::OrvasseBinary(), "check", "pods"},
        options);
  };
  // Lets the other user pass through the scratch folder; without it both homes would be out of
  // reach and look the same.
  chmod(scratch_.c_str(), 0755);
  // A trial run with a home that does not exist. Any other result means that the binary cannot be
  // run by this user, for instance because of the folder it is in, and would spoil the cases
  // below.
  if (asNobody("/nonexistent").err != kNotInPod) GTEST_SKIP() << "the binary cannot run as nobody here";

  const std::string open = scratch_ + "/open", closed = scratch_ + "/closed";
  WriteFile(open + "/.kube/config", ReadFile(sim_->kubeconfig()));
  // With mode 0 the file can still be seen in its folder but not opened, which must be reported.
  chmod((open + "/.kube/config").c_str(), 0);
  WriteFile(closed + "/.kube/config", ReadFile(sim_->kubeconfig()));
  // Here the file keeps its normal mode and the folder above is closed to others, so the user
  // cannot even find out whether the file exists.
  chmod(closed.c_str(), 0700);

  auto unreadable = asNobody(open);
  EXPECT_EQ(unreadable.exitCode, 2);
  EXPECT_EQ(unreadable.out, "");
  EXPECT_EQ(unreadable.err, "error loading config file \"" + open + "/.kube/config\": open " + open +
                                "/.kube/config: permission denied\n");
  auto unreachable = asNobody(closed);
  EXPECT_EQ(unreachable.exitCode, 2);
  EXPECT_EQ(unreachable.err, kNotInPod);
  EXPECT_EQ(sim_->Requests().size(), 0u);
}

// The pod's service account for real: the files at their fixed paths in a private mount
// namespace, the service variables pointing at the simulated cluster.
class InPod : public Connection {
 protected:
  void SetUp() override {
    // Connection's own SetUp is hidden by this one and has to be called for the record of requests
    // to be emptied.
    Connection::SetUp();
    std::string why;
    // Skipping returns from SetUp and the test body does not run, but TearDown still does;
    // mounted_ is then false. Mounting has to wait until the private namespace is entered, or the
    // machine itself would lose sight of its /var/run.
    if (!e2e::EnterPrivateMountNamespace(why)) GTEST_SKIP() << why;
    // A tmpfs over /var/run hides the machine's own files; unmounting it removes ours.
    e2e::MountTmpfs("/var/run", 1 << 20, 64);
    mounted_ = true;
    // The file ends in a newline, as hand-made token files often do, and the server must still
    // recognise the token; the newline may not reach the header. Written after the mount, or the
    // tmpfs would cover it.
    WriteFile(std::string(e2e::kServiceAccountDir) + "/token", sim_->token() + "\n");
    WriteFile(std::string(e2e::kServiceAccountDir) + "/ca.crt", ReadFile(sim_->caFile()));
  }
  void TearDown() override {
    // Unmounts only what SetUp mounted, so a skipped test leaves the machine's /var/run alone.
    // Detaching works even while something still uses the mount.
    if (mounted_) umount2("/var/run", MNT_DETACH);
  }

  bool mounted_ = false;
};

TEST_F(InPod, ServiceAccountAndTheOptionsAroundIt) {
  // The dead port goes into the service variables where --kubeapiurl or a kubeconfig is expected
  // to decide the address: had the variables been used, the run would fail.
  const std::string port = std::to_string(sim_->port()), dead = "1";
  WriteFile(scratch_ + "/empty/.kube/config", "");
  // An empty default kubeconfig falls back to the service account, whereas a missing file named
  // with --kubeconfig does not, even though the account is there. An empty service port counts as
  // an undefined one. With both -k and -H the kubeconfig's address is used, so the unreachable
  // address given to -H does no harm.
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string port;
    std::string home;
    std::string without;  // a service account file taken away for this case
    int exitCode;
    std::string err;
  } cases[] = {
      {"service account", {}, port, "/nonexistent", "", 0, ""},
      {"--kubeapiurl replaces the address", {"--kubeapiurl", sim_->url()}, dead, "/nonexistent", "", 0, ""},
      {"--kubeapiurl without a scheme", {"-H", "127.0.0.1:" + port}, dead, "/nonexistent", "", 0, ""},
      {"--kubetoken", {"--kubetoken", "/nonexistent/token"}, port, "/nonexistent", "", 0, ""},
      {"empty default kubeconfig", {}, port, scratch_ + "/empty", "", 0, ""},
      {"--kubeapiurl with a kubeconfig file",
       {"-k", sim_->kubeconfig(), "-H", "https://127.0.0.1:1"},
       dead,
       "/nonexistent",
       "",
       0,
       ""},
      {"--kubeconfig naming a missing file",
       {"--kubeconfig", scratch_ + "/missing"},
       port,
       "/nonexistent",
       "",
       2,
       "stat " + scratch_ + "/missing: no such file or directory\n"},
      {"empty service port", {}, "", "/nonexistent", "", 2, kNotInPod},
      {"no token file",
       {},
       port,
       "/nonexistent",
       "token",
       2,
       "open /var/run/secrets/kubernetes.io/serviceaccount/token: no such file or directory\n"},
  };
  for (const auto& c : cases) {
    sim_->ClearRequests();
    std::string taken = c.without.empty() ? "" : std::string(e2e::kServiceAccountDir) + "/" + c.without;
    // Read before the file is removed, because its content is needed to put it back after the run.
    std::string kept = taken.empty() ? "" : ReadFile(taken);
    if (!taken.empty()) fs::remove(taken);
    auto options = e2e::PodEnvironment(c.port);
    options.extraEnv["HOME"] = c.home;
    auto r = CheckPods(c.args, options);
    // Restored right after the run and before any check, so the next case starts with a complete
    // service account.
    if (!taken.empty()) WriteFile(taken, kept);

    EXPECT_EQ(r.exitCode, c.exitCode) << c.name << ": " << r.err;
    EXPECT_EQ(r.out, c.exitCode == 0 ? kHealthy : "") << c.name;
    EXPECT_EQ(r.err, c.err) << c.name;
    ExpectNoSecrets(r, c.name);
    auto requests = sim_->Requests();
    // A successful run sends two requests; a failing one must stop before the first, which also
    // leaves the loop below with nothing to check.
    EXPECT_EQ(requests.size(), c.exitCode == 0 ? 2u : 0u) << c.name;
    for (const auto& request : requests) {
      EXPECT_EQ(request.authorization, "Bearer") << c.name;
      EXPECT_EQ(request.user, kTokenUser) << c.name;
    }
  }
}

// Without the CA file the client still starts, says why in the Go client's log line, and then
// trusts only the system's roots, which do not know the cluster.
TEST_F(InPod, MissingCaIsLoggedAndTheServerNotTrusted) {
  // Needs no restoring: the file lies on the tmpfs that TearDown unmounts, and the next test's
  // SetUp writes a new one.
  fs::remove(std::string(e2e::kServiceAccountDir) + "/ca.crt");
  auto r = CheckPods({}, e2e::PodEnvironment(std::to_string(sim_->port())));
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.out, "");
  // The log line starts with a severity letter, E for error, and then holds a time and process
  // details that differ from run to run. So the test compares the first letter and everything from
  // the source position on.
  const std::string logged =
      " config.go:535] Expected to load root CA config from /var/run/secrets/kubernetes.io/serviceaccount/ca.crt, but "
      "got err: open /var/run/secrets/kubernetes.io/serviceaccount/ca.crt: no such file or directory\n";
  const std::string failure = "Get \"" + sim_->url() +
                              "/api/v1/namespaces\": tls: failed to verify certificate: x509: certificate signed by "
                              "unknown authority\n";
  EXPECT_TRUE(r.err.starts_with("E")) << r.err;
  EXPECT_TRUE(r.err.ends_with(logged + failure)) << r.err;
  // Exactly two lines, the log line and the failure: this rules out further output in the part
  // that the two checks above leave open.
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 2) << r.err;
}

}  // namespace
