/*
 * Runs small shell scripts as credential plugins and checks what kube::ExecCredentialsFor makes of
 * them. Plugin writes a script that counts its runs and prints prepared output, Script takes any
 * shell body, and Configured builds the kube::Config that names the command. Files written by the
 * scripts into the scratch folder show which arguments, environment and input reached them.
 * Credentials are cached between calls, so the caching test calls ForgetExecCredentials before it
 * counts runs.
 */
#include "kube/config/exec_credentials.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "kube/config/config.h"
#include "kube/config/exec_plugin.h"
#include "scratch_files.h"
#include "support/error.h"

namespace {

using testing_files::ReadFile;
using testing_files::ScratchDir;

constexpr const char* kV1 = "client.authentication.k8s.io/v1";
constexpr const char* kV1beta1 = "client.authentication.k8s.io/v1beta1";

// status is pasted in as raw JSON, so a caller can pass null, an object or a value of the wrong
// type.
std::string Credential(const std::string& status, const std::string& apiVersion = kV1) {
  return R"({"kind":"ExecCredential","apiVersion":")" + apiVersion + R"(","status":)" + status + "}";
}

// Escapes line feeds and nothing else, which suffices for PEM text; a quote or a backslash would
// break the result. The quoted form is valid in YAML too.
std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (char c : text) out += c == '\n' ? std::string("\\n") : std::string(1, c);
  return out + "\"";
}

class ExecCredentials : public ::testing::Test {
 protected:
  // A plugin that counts its runs and prints output.txt.
  kube::Config Plugin(const std::string& output, const std::string& apiVersion = kV1) {
    // The output goes through a file, so quotes and line feeds in it need no shell escaping.
    dir.Write("output.txt", output);
    // The runs file holds the count as text. On the first run cat fails, n becomes 0 and 1 is
    // written; later runs read the number and add 1.
    std::string command =
        dir.Write("plugin",
                  "#!/bin/sh\nn=$(cat " + dir.path() + "/runs 2>/dev/null || echo 0)\necho $((n+1)) > " + dir.path() +
                      "/runs\ncat " + dir.path() + "/output.txt\n",
                  0755);
    return Configured(command, apiVersion);
  }

  // A plugin running body as a shell script.
  kube::Config Script(const std::string& body, const std::string& apiVersion = kV1) {
    // The file is started as a program, so its mode needs the execute bits.
    return Configured(dir.Write("script", "#!/bin/sh\n" + body + "\n", 0755), apiVersion);
  }

  static kube::Config Configured(const std::string& command, const std::string& apiVersion) {
    kube::Config config;
    config.host = "https://k8s.example:6443";
    // The mode Never lets these plugins run whether or not standard input is a terminal; the test
    // that needs a terminal overrides it.
    config.exec =
        kube::ExecConfig{.apiVersion = apiVersion, .command = command, .interactiveMode = "Never", .user = "u"};
    return config;
  }

  // atoi stops at the line feed that echo adds, and gives 0 for empty text.
  int Runs() const { return std::atoi(ReadFile(dir.path() + "/runs").c_str()); }

  static std::string ErrorOf(const kube::Config& config) {
    try {
      kube::ExecCredentialsFor(config);
      return "";
    } catch (const support::Error& e) {
      return e.what();
    }
  }

  ScratchDir dir;
};

TEST_F(ExecCredentials, PluginOutputIsCheckedInOrder) {
  testing_files::KeyPair pair = testing_files::MakeKeyPair(dir);
  testing_files::KeyPair other = testing_files::MakeKeyPair(dir);
  // Text that is valid YAML but no object reads as a plain string, so it passes parsing and fails
  // on its type; "{bad" starts like an object and fails in parsing.
  std::string findKind =
      "decoding stdout: couldn't get version/kind; json parse error: json: cannot unmarshal string into Go value of "
      "type struct { APIVersion string \"json:\\\"apiVersion,omitempty\\\"\"; Kind string "
      "\"json:\\\"kind,omitempty\\\"\" }";
  // Rows run from early checks to late ones: syntax, version, field types, presence of a status,
  // token or pair, and at last whether the pair matches. v1beta1 is a known version that differs
  // from the configured one; v1alpha1 is not known at all.
  struct Case {
    std::string output;
    std::string error;
  } cases[] = {
      {"{bad",
       "decoding stdout: couldn't get version/kind; json parse error: invalid character 'b' looking for "
       "beginning of object key string"},
      {"oops, not a credential", findKind},
      {"",
       "exec plugin is configured to use API version client.authentication.k8s.io/v1, plugin returned version "
       "client.authentication.k8s.io/__internal"},
      {Credential(R"({"token":"t"})", kV1beta1),
       "exec plugin is configured to use API version client.authentication.k8s.io/v1, plugin returned version "
       "client.authentication.k8s.io/v1beta1"},
      {Credential(R"({"token":"t"})", "client.authentication.k8s.io/v1alpha1"),
       "decoding stdout: no kind \"ExecCredential\" is registered for version "
       "\"client.authentication.k8s.io/v1alpha1\" in scheme "
       "\"k8s.io/client-go/plugin/pkg/client/auth/exec/exec.go:62\""},
      {Credential(R"({"token":5})"),
       "decoding stdout: json: cannot unmarshal number into Go struct field ExecCredentialStatus.status.token of type "
       "string"},
      {Credential(R"({"token":"t","expirationTimestamp":"tomorrow"})"),
       "decoding stdout: parsing time \"tomorrow\" as \"2006-01-02T15:04:05Z07:00\": cannot parse \"tomorrow\" as "
       "\"2006\""},
      {Credential("null"), "exec plugin didn't return a status field"},
      {Credential("{}"), "exec plugin didn't return a token or cert/key pair"},
      {Credential(R"({"clientCertificateData":)" + JsonString(pair.certPem) + "}"),
       "exec plugin returned only certificate or key, not both"},
      {Credential(R"({"clientCertificateData":)" + JsonString(pair.certPem) + R"(,"clientKeyData":)" +
                  JsonString(other.keyPem) + "}"),
       "failed parsing client key/certificate: tls: private key does not match public key"},
  };
  // The command path and settings are the same for each row, so the differing messages also show
  // that a failure is not cached.
  for (const auto& c : cases) EXPECT_EQ(ErrorOf(Plugin(c.output)), c.error) << c.output;
}

TEST_F(ExecCredentials, TokenAndCertificatePairAreReturned) {
  EXPECT_EQ(kube::ExecCredentialsFor(Plugin(Credential(R"({"token":"abc"})"))).bearerToken, "abc");

  ScratchDir other;
  testing_files::KeyPair pair = testing_files::MakeKeyPair(other);
  std::string yaml =
      "apiVersion: client.authentication.k8s.io/v1beta1\nkind: ExecCredential\nstatus:\n"
      "  clientCertificateData: " +
      JsonString(pair.certPem) + "\n  clientKeyData: " + JsonString(pair.keyPem) + "\n";
  dir.Write("output.txt", yaml);
  // Same command as above but another apiVersion: the token cached by the first call must not come
  // back, hence the empty bearerToken below.
  kube::Credentials credentials = kube::ExecCredentialsFor(Configured(dir.path() + "/plugin", kV1beta1));
  EXPECT_EQ(credentials.bearerToken, "");
  EXPECT_EQ(credentials.certPem, pair.certPem);
  EXPECT_EQ(credentials.keyPem, pair.keyPem);
}

TEST_F(ExecCredentials, PluginReceivesArgumentsEnvironmentAndRequest) {
  setenv("ORVASSE_INHERITED", "yes", 1);
  // The bar printed after each argument shows where it ends, so "a b" must arrive as one. The last
  // cat would wait for as long as standard input stayed open.
  kube::Config config =
      Script("printf '%s|' \"$@\" > " + dir.path() + "/args\n" + "printf '%s' \"$KUBERNETES_EXEC_INFO\" > " +
             dir.path() + "/info\n" + "echo \"$ORVASSE_INHERITED $EXTRA $HOME\" > " + dir.path() + "/env\n" + "cat > " +
             dir.path() + "/stdin\n" +  // standard input is empty, not the terminal
             "echo '" + Credential(R"({"token":"t"})") + "'");
  config.exec->args = {"get-token", "--cluster", "a b"};
  // The plugin sees these on top of the inherited variables, and the configured HOME replaces an
  // inherited one.
  config.exec->env = {{"EXTRA", "1"}, {"HOME", "/override"}};
  kube::ExecCredentialsFor(config);
  EXPECT_EQ(ReadFile(dir.path() + "/args"), "get-token|--cluster|a b|");
  EXPECT_EQ(ReadFile(dir.path() + "/env"), "yes 1 /override\n");
  EXPECT_EQ(ReadFile(dir.path() + "/stdin"), "");
  // printf adds no line feed here, so the one at the end belongs to the variable's value.
  EXPECT_EQ(ReadFile(dir.path() + "/info"),
            "{\"kind\":\"ExecCredential\",\"apiVersion\":\"client.authentication.k8s.io/v1\",\"spec\":{\"interactive\":"
            "false}}\n");

  config.exec->provideClusterInfo = true;
  config.exec->clusterConfigJson = R"({"audience":"a\u0026b"})";
  config.serverName = "api.internal";
  // Travels as base64: the two bytes of CA become Q0E=.
  config.caData = "CA";
  config.proxyUrl = "http://proxy:3128";
  config.disableCompression = true;
  // The changed settings need a new run: if the credential cached above were returned, the info
  // file would keep its old content.
  kube::ExecCredentialsFor(config);
  EXPECT_EQ(ReadFile(dir.path() + "/info"),
            "{\"kind\":\"ExecCredential\",\"apiVersion\":\"client.authentication.k8s.io/v1\",\"spec\":{\"cluster\":{"
            "\"server\":\"https://k8s.example:6443\",\"tls-server-name\":\"api.internal\",\"certificate-authority-"
            "data\":\"Q0E=\",\"proxy-url\":\"http://proxy:3128\",\"disable-compression\":true,\"config\":{"
            "\"audience\":\"a\\u0026b\"}},\"interactive\":false}}\n");
  unsetenv("ORVASSE_INHERITED");
}

TEST_F(ExecCredentials, FailingAndMissingPlugins) {
  kube::Config config = Script("exit 3");
  EXPECT_EQ(ErrorOf(config), "exec: executable " + config.exec->command + " failed with exit code 3");
  // The script kills its own shell. Death by a signal leaves no exit code, which is reported as
  // -1.
  config = Script("kill -9 $$");
  EXPECT_EQ(ErrorOf(config), "exec: executable " + config.exec->command + " failed with exit code -1");

  // A command with a slash is started as it stands, so the message is about starting it; the bare
  // name further down is searched for and reported as not found.
  config = Configured(dir.path() + "/missing", kV1);
  EXPECT_EQ(ErrorOf(config), "exec: fork/exec " + dir.path() + "/missing: no such file or directory");

  config = Configured("orvasse-no-such-credential-plugin", kV1);
  // Appended unchanged after the fixed help text, separated by an empty line.
  config.exec->installHint = "Install it:\n  apt install orvasse-plugin";
  EXPECT_EQ(ErrorOf(config),
            "exec: executable orvasse-no-such-credential-plugin not found\n\n"
            "It looks like you are trying to use a client-go credential plugin that is not installed.\n\n"
            "To learn more about this feature, consult the documentation available at:\n"
            "      https://kubernetes.io/docs/reference/access-authn-authz/authentication/#client-go-credential-plugins"
            "\n\nInstall it:\n  apt install orvasse-plugin");
}

TEST_F(ExecCredentials, PluginFoundThroughPath) {
  dir.Write("bin/orvasse-test-plugin", "#!/bin/sh\necho '" + Credential(R"({"token":"from-path"})") + "'\n", 0755);
  // Copied before setenv, which may invalidate the pointer from getenv. An unset PATH gives a null
  // pointer, from which a std::string must not be built.
  std::string previous = std::getenv("PATH") ? std::getenv("PATH") : "";
  // The relative entry comes first; the search has to go on to the absolute folder that holds the
  // plugin.
  setenv("PATH", ("relative/bin:" + dir.path() + "/bin:" + previous).c_str(), 1);
  kube::Config config = Configured("orvasse-test-plugin", kV1);
  std::string token = kube::ExecCredentialsFor(config).bearerToken;
  setenv("PATH", previous.c_str(), 1);
  EXPECT_EQ(token, "from-path");
}

TEST_F(ExecCredentials, CachedUntilExpiryOrUntilForgotten) {
  // Without an expiry, or with one far ahead, the second call is answered from the cache: 1 run.
  // An expiry in the past makes both calls run the plugin: 2.
  struct Case {
    std::string status;
    int runsForTwoCalls;
  } cases[] = {
      {R"({"token":"t"})", 1},
      {R"({"token":"t","expirationTimestamp":"2999-01-01T00:00:00Z"})", 1},
      {R"({"token":"t","expirationTimestamp":"2000-01-01T00:00:00Z"})", 2},
  };
  for (const auto& c : cases) {
    // Restarts the count, since the rows share one runs file.
    std::remove((dir.path() + "/runs").c_str());
    kube::Config config = Plugin(Credential(c.status));
    // The rows have equal settings, so a credential cached by the row before could answer the
    // first call and leave the count too low.
    kube::ForgetExecCredentials(config);
    kube::ExecCredentialsFor(config);
    kube::ExecCredentialsFor(config);
    EXPECT_EQ(Runs(), c.runsForTwoCalls) << c.status;
    kube::ForgetExecCredentials(config);
    // Once forgotten, the credential costs one more run whatever its expiry: 2, 2 and 3 in total.
    kube::ExecCredentialsFor(config);
    EXPECT_EQ(Runs(), c.runsForTwoCalls + 1) << c.status;
  }
}

TEST_F(ExecCredentials, AlwaysInteractiveNeedsATerminal) {
  if (isatty(STDIN_FILENO)) GTEST_SKIP() << "standard input is a terminal";
  kube::Config config = Plugin(Credential(R"({"token":"t"})"));
  config.exec->interactiveMode = "Always";
  EXPECT_EQ(ErrorOf(config), "exec plugin cannot support interactive mode: standard input is not a terminal");
  // The refusal must come before the plugin is started.
  EXPECT_EQ(Runs(), 0);
}

TEST_F(ExecCredentials, PluginsAreBoundedInTimeAndOutput) {
  auto errorOf = [](const kube::Config& config) {
    try {
      // Called directly to pass a limit of 1 second. The PATH given here lets the scripts find
      // sleep and head.
      kube::RunExecPlugin(*config.exec, {"PATH=/usr/bin:/bin"}, false, std::chrono::seconds(1));
      return std::string();
    } catch (const support::Error& e) {
      return std::string(e.what());
    }
  };
  // Spans both scripts below: two limits of 1 s fit well within 10 s, while waiting for even one
  // sleep of 30 s does not.
  auto start = std::chrono::steady_clock::now();
  kube::Config config = Script("sleep 30");
  EXPECT_EQ(errorOf(config),
            "exec: executable " + config.exec->command + " did not finish within 1 seconds and was stopped");
  // A helper left behind still holds standard output open.
  config = Script("sleep 30 &\necho done");
  // The shell ends at once, but its output has no end of file until sleep exits, so the run still
  // counts as unfinished.
  EXPECT_EQ(errorOf(config),
            "exec: executable " + config.exec->command + " did not finish within 1 seconds and was stopped");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));

  // 2000000 bytes exceed the limit of 1024 * 1024 = 1048576.
  config = Script("head -c 2000000 /dev/zero");
  EXPECT_EQ(errorOf(config), "exec: executable " + config.exec->command +
                                 " wrote more than 1048576 bytes to standard output and was stopped");
}

TEST_F(ExecCredentials, ErrorsNeverCarryThePluginsSecrets) {
  const std::string secret = "s3cr3tToken";
  // The outputs fail for different reasons: cut-off JSON, a bare word, broken YAML, a wrong
  // version, a wrong field type and an unusable certificate pair.
  for (const std::string& output : {
           "{\"status\":{\"token\":\"" + secret + "\"",
           secret,
           secret + ": [",
           Credential(R"({"token":")" + secret + "\"}", kV1beta1),
           Credential(R"({"token":[")" + secret + "\"]}"),
           Credential(R"({"clientCertificateData":")" + secret + R"(","clientKeyData":")" + secret + "\"}"),
       }) {
    std::string error = ErrorOf(Plugin(output));
    // Without this, an output that raised no error would pass the search below, as an empty text
    // holds no secret.
    EXPECT_NE(error, "") << output;
    EXPECT_EQ(error.find(secret), std::string::npos) << error;
  }
}

}  // namespace
