/*
 * Checks what loading a kubeconfig from disk yields: either the exact error text or the fields of
 * the resulting client configuration. Most tests build YAML with Doc, write it to a scratch folder
 * through the fixture's LoadError or Load, and compare the outcome. LoadError turns a
 * support::Error into text and Load expects there to be none; both leave the last successful
 * result in the shared config member. "<dir>" stands for the scratch folder both in the input and
 * in the expected texts, because its path is known only at run time. The sample tests at the end
 * read fixture files instead and need no scratch folder.
 */
#include "kube/config/kubeconfig_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "fixtures.h"
#include "kube/config/client_config_check.h"
#include "kube/config/exec_credentials.h"
#include "scratch_files.h"
#include "support/disk_file_system.h"
#include "support/error.h"

namespace {

using testing_files::ScratchDir;

// The kubeconfig files of these tests are on the disk.
const support::DiskFileSystem disk;

// A kubeconfig whose current context joins cluster "c" and user "u", given as flow mappings.
std::string Doc(const std::string& cluster, const std::string& user) {
  // Both arguments land inside the braces of a flow mapping, so they are written as "key: value,
  // key: value", and a value with special characters needs its own quotes. An empty user gives
  // "user: {}": the entry exists but holds nothing, which differs from a context that names an
  // unknown user.
  return "apiVersion: v1\nkind: Config\ncurrent-context: ctx\ncontexts:\n- name: ctx\n  context: {cluster: c, user: "
         "u}\n"
         "clusters:\n- name: c\n  cluster: {" +
         cluster + "}\nusers:\n- name: u\n  user: {" + user + "}\n";
}

// A few lines whose aliases of aliases expand to ten billion values.
std::string Aliases() {
  // The base list holds ten plain values. Each later list names the one before it ten times, so
  // the expanded size grows tenfold per step (a1 stands for 100 values, a2 for 1000) while the
  // text grows by one short line.
  std::string text = "a0: &a0 [x, x, x, x, x, x, x, x, x, x]\n";
  // Counts upwards because YAML requires an anchor to be defined before an alias refers to it.
  for (int i = 1; i <= 10; ++i) {
    std::string previous = "*a" + std::to_string(i - 1);
    text += "a" + std::to_string(i) + ": &a" + std::to_string(i) + " [" + previous;
    // Starts at 1 because the first alias is already written after the bracket; the nine more,
    // each with a leading comma, make ten.
    for (int k = 1; k < 10; ++k) text += ", " + previous;
    text += "]\n";
  }
  return text + "clusters: *a10\n";
}

// Replaces every occurrence of from. It must not be empty: an empty string is found at every
// position, and the loop would not end.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  // The search resumes behind the inserted text, so a replacement that itself contains from is not
  // replaced again.
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// GoogleTest builds a new fixture object for each test, so no test sees the folder or the config
// of another. Within one test both are shared by all loads, and each LoadError overwrites the same
// "config" file.
class KubeconfigFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // Kubernetes sets these two variables inside pods, where client libraries use them to find the
    // cluster. Without them the cases that expect "no configuration has been provided" give the
    // same result in a pod as on a desktop.
    unsetenv("KUBERNETES_SERVICE_HOST");
    unsetenv("KUBERNETES_SERVICE_PORT");
  }

  // Loads content written as <dir>/config ("<dir>" in content names the folder); returns
  // the error text, or "" when loading succeeds.
  std::string LoadError(const std::string& content) {
    // The placeholder is filled in before writing, so a test can use absolute paths into the
    // scratch folder.
    std::string path = dir.Write("config", Replace(content, "<dir>", dir.path()));
    try {
      // If loading throws, the assignment does not happen and config keeps the result of the
      // previous successful load. A test that expects an error must therefore not look at config
      // afterwards.
      config = kube::LoadKubeconfigFile(path, disk);
      return "";
    } catch (const support::Error& e) {
      // Only support::Error becomes text; an exception of another type escapes and fails the test.
      return e.what();
    }
  }

  // For content that must load. The check is EXPECT rather than ASSERT because ASSERT needs a
  // function returning void; after a failure the test goes on with the old config, so the first
  // message is the one that tells the cause.
  kube::Config Load(const std::string& content) {
    std::string error = LoadError(content);
    EXPECT_EQ(error, "");
    return config;
  }

  // Applies to an expected text the same substitution LoadError applies to the content, so that
  // both name the same folder.
  std::string Expected(const std::string& text) { return Replace(text, "<dir>", dir.path()); }

  ScratchDir dir;
  kube::Config config;
};

// Shared by inputs that differ but end alike: an empty file, a file with only version and kind,
// and a context whose cluster does not exist.
constexpr const char* kEmptyConfig =
    "invalid configuration: no configuration has been provided, try setting KUBERNETES_MASTER environment variable";

// Covers failures that come before the chosen cluster and user are judged: bad syntax, a wrong
// version or kind, bad base64, values of the wrong type and duplicate names. All carry the same
// prefix with the path of the file, so the table holds only the part after it.
TEST_F(KubeconfigFile, FilesThatCannotBeReadOrDecodedAreNamedWithTheirCause) {
  // The byte in a base64 error counts from zero: in "QUJD RA==" the first four characters are a
  // complete group and the space is byte 4, while in "QU_D" the underscore of the URL alphabet is
  // byte 2. For type errors the order of the keys decides, not the order in the file: "token: [t],
  // as: [x]" reports "as".
  struct Case {
    std::string content;
    std::string cause;
  } cases[] = {
      {"clusters: [\n", "yaml: line 2: did not find expected ',' or ']'"},
      {"a: b: c\n", "yaml: line 1: mapping values are not allowed in this context"},
      {"hello\n",
       "couldn't get version/kind; json parse error: json: cannot unmarshal string into Go value of type struct { "
       "APIVersion string \"json:\\\"apiVersion,omitempty\\\"\"; Kind string \"json:\\\"kind,omitempty\\\"\" }"},
      {"- a\n",
       "couldn't get version/kind; json parse error: json: cannot unmarshal array into Go value of type struct { "
       "APIVersion string \"json:\\\"apiVersion,omitempty\\\"\"; Kind string \"json:\\\"kind,omitempty\\\"\" }"},
      {"apiVersion: 1\n",
       "couldn't get version/kind; json parse error: json: cannot unmarshal number into Go struct field .apiVersion "
       "of type string"},
      {"kind: Foo\n",
       "no kind \"Foo\" is registered for version \"v1\" in scheme "
       "\"k8s.io/client-go/tools/clientcmd/api/latest/latest.go:50\""},
      {"apiVersion: v2\nkind: Config\n",
       "no kind \"Config\" is registered for version \"v2\" in scheme "
       "\"k8s.io/client-go/tools/clientcmd/api/latest/latest.go:50\""},
      {std::string(5000, '['), "yaml: line 1: exceeded max depth"},
      {Aliases(), "yaml: document contains excessive aliasing"},
      // *-data fields: standard base64 with padding, nothing but line breaks tolerated.
      {Doc("server: https://k, certificate-authority-data: QUJD RA==", ""), "illegal base64 data at input byte 4"},
      {Doc("server: https://k, certificate-authority-data: QUJDRA", ""), "illegal base64 data at input byte 4"},
      {Doc("server: https://k", "client-key-data: QU_D"), "illegal base64 data at input byte 2"},
      {Doc("server: https://k", "client-certificate-data: QUJD-A=="), "illegal base64 data at input byte 4"},
      // Values of the wrong type; the first in key order is reported.
      {Doc("server: 6443", ""),
       "json: cannot unmarshal number into Go struct field Cluster.clusters.cluster.server of type string"},
      {Doc("server: https://k, insecure-skip-tls-verify: maybe", ""),
       "json: cannot unmarshal string into Go struct field Cluster.clusters.cluster.insecure-skip-tls-verify of type "
       "bool"},
      {"clusters: {}\n",
       "json: cannot unmarshal object into Go struct field Config.clusters of type []v1.NamedCluster"},
      {"users: [x]\n", "json: cannot unmarshal string into Go struct field Config.users of type v1.NamedAuthInfo"},
      {Doc("server: https://k", "token: [t], as: [x]"),
       "json: cannot unmarshal array into Go struct field AuthInfo.users.user.as of type string"},
      {Doc("server: https://k", "as: a, as-user-extra: {team: x}"),
       "json: cannot unmarshal string into Go struct field AuthInfo.users.user.as-user-extra of type []string"},
      {Doc("server: https://k", "exec: {command: x, args: a}"),
       "json: cannot unmarshal string into Go struct field ExecConfig.users.user.exec.args of type []string"},
      // Names must be unique once the lists become maps.
      {"clusters:\n- name: c1\n  cluster: {server: https://a}\n- name: c1\n  cluster: {server: https://b}\n",
       "error converting *[]NamedCluster into *map[string]*api.Cluster: duplicate name \"c1\" in list"},
      {"users:\n- name: u\n  user: {token: a}\n- name: u\n  user: {token: b}\n",
       "error converting *[]NamedAuthInfo into *map[string]*api.AuthInfo: duplicate name \"u\" in list"},
      {"contexts:\n- name: x\n- name: x\n",
       "error converting *[]NamedContext into *map[string]*api.Context: duplicate name \"x\" in list"},
      {Doc("server: https://k, extensions: [{name: e}, {name: e}]", ""),
       "error converting *[]NamedExtension into *map[string]runtime.Object: duplicate name \"e\" in list"},
  };
  // Printing the content with a failure shows which row of the table it came from.
  for (const auto& c : cases)
    EXPECT_EQ(LoadError(c.content), Expected("error loading config file \"<dir>/config\": ") + c.cause) << c.content;
}

// The two failures read differently. A path that does not exist gives the plain stat error without
// the loading prefix, whereas a folder does exist, fails only when it is read, and so gets the
// prefix.
TEST_F(KubeconfigFile, MissingFilesAndFoldersFailAsTheGoClientReportsThem) {
  try {
    kube::LoadKubeconfigFile("no/such/config", disk);
    // Reached only when nothing was thrown, which would otherwise pass unnoticed because the
    // checks sit in the catch block.
    FAIL();
  } catch (const support::Error& e) {
    // The relative path appears as the caller gave it, not made absolute.
    EXPECT_STREQ(e.what(), "stat no/such/config: no such file or directory");
  }
  try {
    kube::LoadKubeconfigFile(dir.path(), disk);
    FAIL();
  } catch (const support::Error& e) {
    EXPECT_EQ(e.what(), Expected("error loading config file \"<dir>\": read <dir>: is a directory"));
  }
}

// These files parse, so the errors come from judging the chosen context, user and cluster. One
// problem stands alone after "invalid configuration: ", while several are joined by commas within
// brackets.
TEST_F(KubeconfigFile, ChosenUserAndClusterAreCheckedAndAllProblemsReportedTogether) {
  // The content is no real certificate or key. None of the expected errors mentions that, so at
  // this stage it matters only that the files can be read.
  dir.Write("ca.pem", "x");
  dir.Write("cert.pem", "x");
  dir.Write("key.pem", "x");
  // The order inside the brackets is part of the expectation: problems of the user precede those
  // of the cluster, as the case with both "as-uid" and "proxy-url" shows. The last case has no
  // "invalid configuration" prefix, because an unreadable token file is not one of the collected
  // problems but an error of its own.
  struct Case {
    std::string content;
    std::string error;
  } cases[] = {
      {"", kEmptyConfig},
      {"apiVersion: v1\nkind: Config\n", kEmptyConfig},
      {"current-context: nope\n",
       "invalid configuration: [context was not found for specified context: nope, cluster has no server defined]"},
      {"current-context: ctx\ncontexts:\n- name: ctx\n  context: {cluster: gone, user: u}\n"
       "users:\n- name: u\n  user: {token: abc}\n",
       kEmptyConfig},
      {Doc("insecure-skip-tls-verify: true", "token: abc"), "invalid configuration: no server found for cluster \"c\""},
      {Doc("server: https://k, proxy-url: \"ftp://p:3128\"", ""),
       "invalid configuration: invalid 'proxy-url' \"ftp://p:3128\" for cluster \"c\": unsupported scheme \"ftp\", "
       "must be http, https, or socks5"},
      {Doc("server: https://k, certificate-authority: ca.pem, certificate-authority-data: QUJD", ""),
       "invalid configuration: certificate-authority-data and certificate-authority are both specified for c. "
       "certificate-authority-data will override."},
      {Doc("server: https://k, certificate-authority: missing.pem", ""),
       "invalid configuration: unable to read certificate-authority <dir>/missing.pem for c due to open "
       "<dir>/missing.pem: no such file or directory"},
      {Doc("server: https://k", "client-certificate-data: QUJD"),
       "invalid configuration: client-key-data or client-key must be specified for u to use the clientCert "
       "authentication method."},
      {Doc("server: https://k",
           "client-certificate: cert.pem, client-certificate-data: QUJD, client-key: key.pem, client-key-data: QUJD"),
       "invalid configuration: [client-cert-data and client-cert are both specified for u. client-cert-data will "
       "override., client-key-data and client-key are both specified for u; client-key-data will override]"},
      {Doc("server: https://k", "client-certificate: gone.pem, client-key: key.pem"),
       "invalid configuration: unable to read client-cert <dir>/gone.pem for u due to open <dir>/gone.pem: no such "
       "file or directory"},
      {Doc("server: https://k", "token: t, username: a, password: b"),
       "invalid configuration: more than one authentication method found for u; found [token basicAuth], only one is "
       "allowed"},
      {Doc("server: https://k", "exec: {apiVersion: client.authentication.k8s.io/v1}"),
       "invalid configuration: [command must be specified for u to use exec authentication plugin, interactiveMode "
       "must be specified for u to use exec authentication plugin]"},
      {Doc("server: https://k", "exec: {command: p, env: [{value: a}, {value: b}], interactiveMode: Sometimes}"),
       "invalid configuration: [apiVersion must be specified for u to use exec authentication plugin, env variable "
       "name must be specified for u to use exec authentication plugin, invalid interactiveMode for u: "
       "\"Sometimes\"]"},
      {Doc("server: https://k",
           "auth-provider: {name: oidc}, exec: {command: p, apiVersion: client.authentication.k8s.io/v1beta1}"),
       "invalid configuration: authProvider cannot be provided in combination with an exec plugin for u"},
      {Doc("server: https://k", "as-groups: [admins]"),
       "invalid configuration: requesting uid, groups or user-extra for u without impersonating a user"},
      {Doc("proxy-url: \"gopher://p\"", "as-uid: \"1\""),
       "invalid configuration: [requesting uid, groups or user-extra for u without impersonating a user, no server "
       "found for cluster \"c\", invalid 'proxy-url' \"gopher://p\" for cluster \"c\": unsupported scheme \"gopher\", "
       "must be http, https, or socks5]"},
      {Doc("server: https://k", "tokenFile: gone"), "open <dir>/gone: no such file or directory"},
  };
  // Unlike the table of unreadable files, no loading prefix is added here; Expected only fills in
  // the folder for the messages that quote a path.
  for (const auto& c : cases) EXPECT_EQ(LoadError(c.content), Expected(c.error)) << c.content;
}

// The input also carries things that must not stop the load: a context "other" whose cluster and
// user do not exist, an invalid namespace, an unknown key, a repeated "token", and "Token" in the
// wrong case.
TEST_F(KubeconfigFile, HttpsClusterGetsCredentialsTlsAndTransportSettings) {
  kube::Config c = Load(
      "apiVersion: v1\nkind: Config\ncurrent-context: ctx\n"
      "contexts:\n- name: other\n  context: {cluster: x, user: x}\n- name: ctx\n  context: {cluster: c, user: u, "
      "namespace: Bad_NS}\n"
      "clusters:\n- name: c\n  cluster:\n    server: https://rancher.example/k8s/clusters/c-1?x=1\n"
      "    certificate-authority-data: |\n      QUJD\n      RA==\n    tls-server-name: api.internal\n"
      "    proxy-url: socks5://proxy:1080\n    disable-compression: yes\n    unknown-key: ignored\n"
      "users:\n- name: u\n  user:\n    token: first\n    token: abc\n    Token: ignored\n"
      "    as: jane\n    as-uid: \"42\"\n    as-groups: [a, b]\n    as-user-extra: {scopes: [view, edit]}\n");
  // The query "?x=1" is dropped from the server address, while its path is kept.
  EXPECT_EQ(c.host, "https://rancher.example/k8s/clusters/c-1");
  // The block text reaches the decoder with its line breaks, which are skipped: "QUJD" gives "ABC"
  // and "RA==" gives "D".
  EXPECT_EQ(c.caData, "ABCD");
  EXPECT_EQ(c.serverName, "api.internal");
  EXPECT_EQ(c.proxyUrl, "socks5://proxy:1080");
  // The file says "yes" without quotes, which counts as a boolean here, as in YAML 1.1.
  EXPECT_TRUE(c.disableCompression);
  EXPECT_FALSE(c.insecure);
  // Of two equal keys the later one wins, and keys are matched by exact case, so "Token: ignored"
  // does not replace "abc".
  EXPECT_EQ(c.bearerToken, "abc");
  EXPECT_EQ(c.impersonateUser, "jane");
  EXPECT_EQ(c.impersonateUid, "42");
  EXPECT_EQ(c.impersonateGroups, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(c.impersonateExtra.at("scopes"), (std::vector<std::string>{"view", "edit"}));
}

// JSON goes through the same loader as YAML. This input leaves out "kind" and ends its lines with
// CRLF, and neither may cause an error.
TEST_F(KubeconfigFile, JsonKubeconfigWithCrlfLineEndsAndBasicAuth) {
  kube::Config c = Load(
      "{\"apiVersion\": \"v1\", \"current-context\": \"ctx\",\r\n"
      " \"contexts\": [{\"name\": \"ctx\", \"context\": {\"cluster\": \"c\", \"user\": \"u\"}}],\r\n"
      " \"clusters\": [{\"name\": \"c\", \"cluster\": {\"server\": \"https://k:6443/\", "
      "\"insecure-skip-tls-verify\": true}}],\r\n"
      " \"users\": [{\"name\": \"u\", \"user\": {\"username\": \"admin\", \"password\": \"pw\"}}]}\r\n");
  // The trailing slash stays; the address is not tidied up.
  EXPECT_EQ(c.host, "https://k:6443/");
  EXPECT_TRUE(c.insecure);
  EXPECT_EQ(c.username, "admin");
  EXPECT_EQ(c.password, "pw");
}

// Credentials and CA data given in the file are left out for a server without TLS, so a token is
// not sent in the clear.
TEST_F(KubeconfigFile, PlainHttpServersGetNeitherCredentialsNorCertificates) {
  // An address without a scheme counts as plain HTTP, whether its host is a name or an IP address
  // and even on port 6443.
  for (const char* server : {"http://k:8080", "k:6443", "127.0.0.1:6443"}) {
    kube::Config c = Load(Doc(std::string("server: \"") + server + "\", certificate-authority-data: QUJD",
                              "token: abc, as: jane, exec: {command: p, apiVersion: x, interactiveMode: Never}"));
    // The host is stored as written, without a scheme put in front.
    EXPECT_EQ(c.host, server);
    EXPECT_EQ(c.bearerToken, "");
    EXPECT_EQ(c.caData, "");
    EXPECT_FALSE(c.exec);
    // Impersonation is kept, unlike the token and the exec plugin.
    EXPECT_EQ(c.impersonateUser, "jane");
    // Passes by not throwing. The plugin's apiVersion "x" does not matter, since the plugin was
    // dropped.
    kube::CheckClientConfig(c);
  }
}

// The token file wins if something is left after trimming; otherwise the inline token is used.
// Without an inline token a blank file still supplies the token, untrimmed, whereas a missing file
// is an error, as the table of invalid configurations shows.
TEST_F(KubeconfigFile, TokenFileIsTrimmedAndWinsOverTheInlineTokenWhenReadable) {
  dir.Write("tok", "  file-token\n");
  dir.Write("blank", " \n");
  struct Case {
    std::string user;
    std::string token;
  } cases[] = {
      {"tokenFile: tok", "file-token"},
      {"token: inline, tokenFile: tok", "file-token"},
      {"token: inline, tokenFile: gone", "inline"},
      {"token: inline, tokenFile: blank", "inline"},
      {"tokenFile: blank", " \n"},  // kept raw, as the Go client keeps it
  };
  for (const auto& c : cases) {
    kube::Config loaded = Load(Doc("server: https://k", c.user));
    EXPECT_EQ(loaded.bearerToken, c.token) << c.user;
    // The file's path is recorded even when the inline token was used because the file is missing
    // or blank.
    EXPECT_NE(loaded.bearerTokenFile, "") << c.user;
  }
}

// The kubeconfig lies in "sub" while the current folder is its parent, so a relative path resolved
// against the current folder would look for "tls/ca.pem" in a place where it does not exist.
TEST_F(KubeconfigFile, CertificateFilesAreReadAndRelativePathsFollowTheKubeconfigFolder) {
  std::string sub = dir.path() + "/sub";
  dir.Write("sub/tls/ca.pem", "CA");
  dir.Write("sub/tls/cert.pem", "CERT");
  dir.Write("sub/tls/key.pem", "KEY");
  // Written directly instead of through LoadError, which can only place the file at the top of the
  // scratch folder.
  dir.Write("sub/config", Doc("server: https://k, certificate-authority: tls/ca.pem",
                              "client-certificate: ./tls/cert.pem, client-key: " + sub +
                                  "/tls/../tls/key.pem, exec: {command: "
                                  "bin/plugin, apiVersion: client.authentication.k8s.io/v1beta1}"));
  // The current folder belongs to the whole process, so it is saved here and must be restored
  // before anything can leave the test.
  char previous[4096];
  ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  kube::Config c;
  std::string error;
  // The error is kept as text rather than checked at once, because a fatal check here would return
  // before the folder is restored.
  try {
    c = kube::LoadKubeconfigFile("./sub/../sub/config", disk);  // relative, with a detour
  } catch (const support::Error& e) {
    error = e.what();
  }
  // Restored before the error is checked, so a failed load does not leave later tests in the wrong
  // folder.
  ASSERT_EQ(chdir(previous), 0);
  ASSERT_EQ(error, "");
  EXPECT_EQ(c.caData, "CA");
  EXPECT_EQ(c.certData, "CERT");
  EXPECT_EQ(c.keyData, "KEY");
  ASSERT_TRUE(c.exec);
  // A command containing a slash is resolved against the kubeconfig's folder, and the detour in
  // the path is gone. No such program exists here, so loading does not check for it.
  EXPECT_EQ(c.exec->command, sub + "/bin/plugin");
  EXPECT_EQ(c.exec->interactiveMode, "IfAvailable");  // the v1beta1 default
}

TEST_F(KubeconfigFile, ExecPluginConfigurationIsCarriedOver) {
  kube::Config c = Load(
      "current-context: ctx\ncontexts:\n- name: ctx\n  context: {cluster: c, user: u}\n"
      "clusters:\n- name: c\n  cluster:\n    server: https://k\n    extensions:\n"
      "    - name: client.authentication.k8s.io/exec\n      extension: {zone: \"a<b\", audience: x, n: 0x10, f: 1.50}\n"
      "users:\n- name: u\n  user:\n    exec:\n      command: aws\n      args: [eks, get-token]\n"
      "      env: [{name: A, value: \"1\"}]\n      apiVersion: client.authentication.k8s.io/v1\n"
      "      interactiveMode: Never\n      provideClusterInfo: true\n      installHint: \"get it \\e[1mnow\"\n");
  // Fatal, because the lines below dereference the optional plugin settings.
  ASSERT_TRUE(c.exec);
  EXPECT_EQ(c.exec->command, "aws");  // no "/": left for the PATH lookup
  EXPECT_EQ(c.exec->args, (std::vector<std::string>{"eks", "get-token"}));
  EXPECT_EQ(c.exec->env, (std::vector<std::pair<std::string, std::string>>{{"A", "1"}}));
  EXPECT_TRUE(c.exec->provideClusterInfo);
  // The escape character arrives as visible text, so a hint from the file cannot send control
  // sequences to the terminal.
  EXPECT_EQ(c.exec->installHint, "get it U+001B[1mnow");
  // The extension is rewritten as compact JSON: keys sorted, 0x10 as 16, 1.50 as 1.5, and "<"
  // escaped as Go's JSON encoder does it.
  EXPECT_EQ(c.exec->clusterConfigJson, R"({"audience":"x","f":1.5,"n":16,"zone":"a\u003cb"})");
  EXPECT_EQ(c.exec->user, "u");
  EXPECT_TRUE(kube::UsesExecCredentials(c));
}

// An unknown user is tolerated and simply means no credentials, whereas an unknown cluster makes
// the load fail.
TEST_F(KubeconfigFile, ContextWithoutKnownUserConnectsWithoutCredentials) {
  kube::Config c = Load(
      "current-context: ctx\ncontexts:\n- name: ctx\n  context: {cluster: c, user: nobody}\n"
      "clusters:\n- name: c\n  cluster: {server: https://k}\n");
  EXPECT_EQ(c.host, "https://k");
  EXPECT_EQ(c.bearerToken, "");
  EXPECT_EQ(c.username, "");
  EXPECT_FALSE(c.exec);
}

// Each input puts the secret at or beside the spot that is wrong: as a list item, as a mapping
// key, in bad base64, in competing login methods or in an unnamed env variable.
TEST_F(KubeconfigFile, ErrorsNeverCarrySecrets) {
  const std::string secret = "s3cr3tValue";
  for (const std::string& user : {
           "token: [" + secret + "]",
           "password: {" + secret + ": 1}",
           "client-key-data: \"" + secret + "!\"",
           "token: " + secret + ", password: " + secret,
           "username: u, exec: {command: p, env: [{value: " + secret + "}], interactiveMode: Bad}",
       }) {
    std::string error = LoadError(Doc("server: https://k", user));
    // Without this check an input that loads without an error would pass the search for the secret
    // trivially.
    EXPECT_NE(error, "") << user;
    EXPECT_EQ(error.find(secret), std::string::npos) << error;
  }
  // This message must quote the URL to be useful, so only the password is masked and the user name
  // "me" stays readable.
  std::string error = LoadError(Doc("server: https://k, proxy-url: \"ftp://me:" + secret + "@p\"", ""));
  EXPECT_EQ(error,
            "invalid configuration: invalid 'proxy-url' \"ftp://me:xxxxx@p\" for cluster \"c\": unsupported "
            "scheme \"ftp\", must be http, https, or socks5");
}

std::string SampleKubeconfig(const std::string& name) { return testing_files::FixturesDir() + "/kubeconfig/" + name; }

TEST(SampleKubeconfigs, TokenOfAServiceAccount) {
  kube::Config c = kube::LoadKubeconfigFile(SampleKubeconfig("token-service-account.yaml"), disk);
  EXPECT_EQ(c.host, "https://10.44.0.11:6443");
  EXPECT_EQ(c.bearerToken, "fjord-sample-token.not-a-real-credential.7Qm2xVt9");
  // The base64 data of the file has been decoded to PEM text; checking the first line is enough to
  // tell.
  EXPECT_TRUE(c.caData.starts_with("-----BEGIN CERTIFICATE-----\n")) << c.caData;
  EXPECT_FALSE(c.exec);
  kube::CheckClientConfig(c);
}

// Loading accepts the v1alpha1 plugin and carries its settings over; only the separate check of
// the client configuration refuses the version.
TEST(SampleKubeconfigs, CloudCliExecPluginUsesTheRemovedApiVersion) {
  kube::Config c = kube::LoadKubeconfigFile(SampleKubeconfig("exec-plugins-two-clouds.yaml"), disk);
  EXPECT_EQ(c.host, "https://7C1E94B05D2A6F38E4B1.gr7.eu-central-1.eks.amazonaws.com");
  ASSERT_TRUE(c.exec);
  EXPECT_EQ(c.exec->command, "aws");
  EXPECT_EQ(c.exec->args,
            (std::vector<std::string>{"--region", "eu-central-1", "eks", "get-token", "--cluster-name", "atlas"}));
  EXPECT_EQ(c.exec->env, (std::vector<std::pair<std::string, std::string>>{{"AWS_PROFILE", "fjord-ops"}}));
  try {
    kube::CheckClientConfig(c);
    FAIL();
  } catch (const support::Error& e) {
    EXPECT_STREQ(e.what(), "exec plugin: invalid apiVersion \"client.authentication.k8s.io/v1alpha1\"");
  }
}

// Absolute paths are not moved to the kubeconfig's folder. All three missing files appear in one
// error, the user's before the cluster's, and the test relies on those paths not existing on the
// machine that runs it.
TEST(SampleKubeconfigs, MinikubeCertificateFilesOfAnotherMachine) {
  try {
    kube::LoadKubeconfigFile(SampleKubeconfig("cert-files-of-another-machine.yaml"), disk);
    FAIL();
  } catch (const support::Error& e) {
    EXPECT_STREQ(
        e.what(),
        "invalid configuration: [unable to read client-cert /home/jonas/.minikube/profiles/minikube/client.crt "
        "for minikube due to open /home/jonas/.minikube/profiles/minikube/client.crt: no such file or "
        "directory, unable to read client-key /home/jonas/.minikube/profiles/minikube/client.key for minikube "
        "due to open /home/jonas/.minikube/profiles/minikube/client.key: no such file or directory, unable to "
        "read certificate-authority /home/jonas/.minikube/ca.crt for minikube due to open "
        "/home/jonas/.minikube/ca.crt: no such file or directory]");
  }
}

// The chosen context decides the whole result: its server uses plain HTTP, so no certificate data
// may appear, and the final check must still accept the configuration.
TEST(SampleKubeconfigs, HandWrittenFileChoosesItsPlainHttpContext) {
  kube::Config c = kube::LoadKubeconfigFile(SampleKubeconfig("three-contexts-cert-data-and-basic-auth.yaml"), disk);
  EXPECT_EQ(c.host, "http://staging.fjord.example:8080");
  EXPECT_EQ(c.caData, "");
  EXPECT_EQ(c.certData, "");
  EXPECT_FALSE(c.insecure);
  kube::CheckClientConfig(c);
}

}  // namespace
