// What a request is made of: server URL, path, headers.
#include <gtest/gtest.h>

#include "common/constants.h"
#include "kube/api/api_paths.h"
#include "kube/http/request_headers.h"
#include "kube/http/server_url.h"
#include "net/url_parts.h"
#include "support/error.h"

namespace {

std::string UrlError(const std::string& host, bool tlsDefault) {
  try {
    kube::ParseServerUrl(host, tlsDefault);
  } catch (const support::Error& e) {
    return e.what();
  }
  return "(none)";
}

TEST(ServerUrl, AsTheGoClientReadsIt) {
  struct Case {
    const char* host;
    bool tlsDefault;
    const char* origin;
    const char* prefix;
  } cases[] = {
      {"https://10.0.0.1:6443", false, "https://10.0.0.1:6443", ""},
      {"https://rancher.example/k8s/clusters/c-xxx/", false, "https://rancher.example", "/k8s/clusters/c-xxx"},
      {"https://h:6443/?query=1#frag", false, "https://h:6443", ""},
      {"HTTPS://h", false, "https://h", ""},
      {"10.0.0.1:6443", true, "https://10.0.0.1:6443", ""},
      {"10.0.0.1:6443", false, "http://10.0.0.1:6443", ""},
      {"[::1]:6443", true, "https://[::1]:6443", ""},
      {"https://[fd00::1]", false, "https://[fd00::1]", ""},
      {"", true, "https://localhost", ""},
      {"https://user:secret@h:6443", false, "https://user:***@h:6443", ""},
  };
  for (const auto& c : cases) {
    kube::ServerUrl url = kube::ParseServerUrl(c.host, c.tlsDefault);
    EXPECT_EQ(url.Origin(true), c.origin) << c.host;
    EXPECT_EQ(url.pathPrefix, c.prefix) << c.host;
  }
  EXPECT_EQ(kube::ParseServerUrl("https://[fd00::1]:8443", false).host, "fd00::1");
  EXPECT_EQ(UrlError("10.0.0.1:6443/prefix", true), "host must be a URL or a host:port pair: \"10.0.0.1:6443/prefix\"");
  EXPECT_EQ(UrlError("https://h:port", false), "parse \"https://h:port\": invalid port \":port\" after host");
  EXPECT_EQ(UrlError("not a url", false), "parse \"http://not a url\": invalid character \" \" in host name");
}

TEST(ServerUrl, PasswordsAreHiddenInTheMaskAsked) {
  struct Case {
    const char* url;
    const char* mask;
    const char* shown;
  } cases[] = {
      {"https://user:s3cret@host/a?b", "***", "https://user:***@host/a?b"},
      {"http://user:s3cret@host", "xxxxx", "http://user:xxxxx@host"},
      {"https://user@host/", "***", "https://user@host/"},
      {"https://host/a@b:c", "***", "https://host/a@b:c"},
      {"/hop/1", "***", "/hop/1"},
  };
  for (const Case& c : cases) EXPECT_EQ(net::RedactedUrl(c.url, c.mask), c.shown) << c.url;
}

TEST(ApiPaths, PathsAndResourceNames) {
  auto pods = kube::ListRequest(kube::resources::kPods, "kube-system");
  EXPECT_EQ(pods.path, "/api/v1/namespaces/kube-system/pods");
  EXPECT_EQ(pods.resource, "pods");
  auto backups = kube::ListRequest(kube::resources::kVeleroBackups, "velero");
  EXPECT_EQ(backups.path, "/apis/velero.io/v1/namespaces/velero/backups");
  EXPECT_EQ(backups.resource, "backups.velero.io");
  EXPECT_EQ(kube::ListRequest(kube::resources::kNodes, "").path, "/api/v1/nodes");
  EXPECT_EQ(kube::ListRequest(kube::resources::kPods, "").path, "/api/v1/pods") << "no namespace: the whole cluster";
  auto volume = kube::GetRequest(kube::resources::kPersistentVolumes, "pv-1");
  EXPECT_EQ(volume.path, "/api/v1/persistentvolumes/pv-1");
  EXPECT_EQ(volume.resource, "persistentvolumes pv-1");
  EXPECT_EQ(net::EscapePath("/api/v1/persistentvolumes/a b?c%#é"), "/api/v1/persistentvolumes/a%20b%3Fc%25%23%C3%A9");
  EXPECT_EQ(net::EscapePath("/a-b_c.d~e$f&g+h,i:j;k=l@m"), "/a-b_c.d~e$f&g+h,i:j;k=l@m");
}

TEST(ApiPaths, LabelSelectorIsEscapedAsGoEscapesAQueryValue) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"app=web", "labelSelector=app%3Dweb"},
      {"app.kubernetes.io/name=ledger,tier!=db", "labelSelector=app.kubernetes.io%2Fname%3Dledger%2Ctier%21%3Ddb"},
      {"env in (a, b),!legacy", "labelSelector=env+in+%28a%2C+b%29%2C%21legacy"},
      {"a-b_c.d~e+&é", "labelSelector=a-b_c.d~e%2B%26%C3%A9"},
  };
  for (const auto& [selector, query] : cases) {
    auto request = kube::ListRequest(kube::resources::kJobs, "batch", selector);
    EXPECT_EQ(request.path, "/apis/batch/v1/namespaces/batch/jobs");
    EXPECT_EQ(request.query, query);
  }
}

TEST(ApiPaths, NamesTheClientRefuses) {
  auto error = [](auto request) -> std::string {
    try {
      request();
    } catch (const support::Error& e) {
      return e.what();
    }
    return "(none)";
  };
  EXPECT_EQ(error([] { kube::ListRequest(kube::resources::kPods, "a/b"); }),
            "invalid namespace \"a/b\": [may not contain '/']");
  EXPECT_EQ(error([] { kube::ListRequest(kube::resources::kPods, "a/%"); }),
            "invalid namespace \"a/%\": [may not contain '/' may not contain '%']");
  EXPECT_EQ(error([] { kube::ListRequest(kube::resources::kPods, ".."); }),
            "invalid namespace \"..\": [may not be '..']");
  EXPECT_EQ(error([] { kube::GetRequest(kube::resources::kPersistentVolumes, "."); }),
            "invalid resource name \".\": [may not be '.']");
  EXPECT_EQ(error([] { kube::GetRequest(kube::resources::kPersistentVolumes, ""); }), "resource name may not be empty");
}

TEST(RequestHeaders, CredentialsAndImpersonation) {
  kube::Config config;
  config.username = "admin";
  config.password = "s3cr3t";
  config.impersonateUser = "jane";
  config.impersonateGroups = {"dev", "ops"};
  config.impersonateExtra = {{"scopes/v1", {"a", "b"}}};
  EXPECT_EQ(kube::RequestHeaders(config, ""),
            (std::vector<std::string>{"Accept: application/json, */*", "Authorization: Basic YWRtaW46czNjcjN0",
                                      "Impersonate-User: jane", "Impersonate-Group: dev", "Impersonate-Group: ops",
                                      "Impersonate-Extra-Scopes%2fv1: a", "Impersonate-Extra-Scopes%2fv1: b"}));
  EXPECT_EQ(kube::RequestHeaders(config, "tok").at(1), "Authorization: Bearer tok") << "a token wins";
}

TEST(RequestHeaders, ControlCharactersFailWithoutShowingTheValue) {
  kube::Config config;
  try {
    kube::RequestHeaders(config, "secret-token\n");
    FAIL() << "no error";
  } catch (const support::Error& e) {
    EXPECT_STREQ(e.what(), "net/http: invalid header field value for \"Authorization\"");
  }
}

TEST(RequestHeaders, UserAgentNamesVersionPlatformAndCommit) {
  std::string agent = kube::UserAgent("orvasse", common::GitTag, common::GitCommit);
  EXPECT_EQ(agent.rfind("orvasse/v", 0), 0u) << agent;
  EXPECT_NE(agent.find(" (linux/"), std::string::npos) << agent;
  std::string commit = common::GitCommit.empty() ? "unknown" : common::GitCommit.substr(0, 7);
  EXPECT_EQ(agent.substr(agent.rfind(" kubernetes/") + 12), commit);
}

}  // namespace
