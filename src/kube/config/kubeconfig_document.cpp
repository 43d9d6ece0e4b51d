/*
 * Decodes kubeconfig text into a Kubeconfig and reports type errors, wrong versions and duplicate
 * names in the Go client's terms. The text is parsed as YAML, its version and kind are checked,
 * and each list item then goes through its own reader into a Named entry. Only when the whole
 * document has been read do the lists become maps, which is where repeated names are refused. A
 * FieldPlace is passed down through the readers and extended at each level to say where a value
 * sits. Keys that no reader asks for are skipped.
 */
#include "kube/config/kubeconfig_document.h"

#include <set>

#include "kube/config/typed_fields.h"
#include "kube/config/yaml_values.h"
#include "support/error.h"
#include "support/printf.h"

namespace kube {
namespace {

// The one extension whose content is kept; of the others only the names are used.
constexpr const char* kExecExtensionName = "client.authentication.k8s.io/exec";

// One entry of a named list, with the names of its own extensions: both must be unique
// once the lists become maps.
template <class T>
struct Named {
  std::string name;
  T value;
  std::vector<std::string> extensionNames;
};

// names holds one element per list item, repeats included, so that RequireUniqueExtensions can
// find them later.
struct Extensions {
  std::vector<std::string> names;
  std::optional<std::string> execJson;
};

Extensions ReadExtensions(const YAML::Node& node, const FieldPlace& place) {
  Extensions out;
  if (!IsArray(node, place, "[]v1.NamedExtension")) return out;
  for (const auto& item : node) {
    // Both variables start afresh for each item, so an item lacking a key does not take over the
    // value of the one before.
    std::string name;
    YAML::Node extension;
    if (IsObject(item, place, "v1.NamedExtension")) {
      for (const auto& [key, value] : SortedEntries(item)) {
        if (key == "name") name = ReadString(value, place.Field("NamedExtension", key));
        if (key == "extension") extension = value;  // any JSON value
      }
    }
    // Decided after the item's keys have been read, because the extension may come before the name
    // that tells whether it matters.
    if (name == kExecExtensionName) {
      out.execJson.reset();
      // A null or absent extension leaves execJson unset, which differs from an empty object, kept
      // as JSON.
      if (JsonTypeOf(extension) != JsonType::Null) out.execJson = CompactJson(extension);
    }
    // Recorded even when the item gave no name. Two unnamed items therefore collide on the empty
    // name.
    out.names.push_back(name);
  }
  return out;
}

Named<KubeconfigCluster> ReadCluster(const YAML::Node& item, const FieldPlace& listPlace) {
  Named<KubeconfigCluster> out;
  // The caller appends the result in any case, so an item passed over here still becomes an entry
  // with an empty name.
  if (!IsObject(item, listPlace, "v1.NamedCluster")) return out;
  for (const auto& [key, value] : SortedEntries(item)) {
    FieldPlace place = listPlace.Field("NamedCluster", key);
    if (key == "name") out.name = ReadString(value, place);
    // The name and the cluster object are sibling keys read in separate rounds; everything below
    // applies to the cluster object alone.
    if (key != "cluster" || !IsObject(value, place, "v1.Cluster")) continue;
    KubeconfigCluster& c = out.value;
    for (const auto& [field, v] : SortedEntries(value)) {
      FieldPlace at = place.Field("Cluster", field);
      if (field == "certificate-authority") c.certificateAuthority = ReadString(v, at);
      if (field == "certificate-authority-data") c.certificateAuthorityData = ReadBytes(v, at);
      if (field == "disable-compression") c.disableCompression = ReadBool(v, at);
      if (field == "insecure-skip-tls-verify") c.insecureSkipTlsVerify = ReadBool(v, at);
      if (field == "proxy-url") c.proxyUrl = ReadString(v, at);
      if (field == "server") c.server = ReadString(v, at);
      if (field == "tls-server-name") c.tlsServerName = ReadString(v, at);
      if (field == "extensions") {
        // The result is split: the names go to the duplicate check in ToMap, the JSON stays with
        // the cluster.
        Extensions extensions = ReadExtensions(v, at);
        out.extensionNames = std::move(extensions.names);
        c.execExtension = std::move(extensions.execJson);
      }
    }
  }
  return out;
}

Named<KubeconfigContext> ReadContext(const YAML::Node& item, const FieldPlace& listPlace) {
  Named<KubeconfigContext> out;
  if (!IsObject(item, listPlace, "v1.NamedContext")) return out;
  for (const auto& [key, value] : SortedEntries(item)) {
    FieldPlace place = listPlace.Field("NamedContext", key);
    if (key == "name") out.name = ReadString(value, place);
    if (key != "context" || !IsObject(value, place, "v1.Context")) continue;
    for (const auto& [field, v] : SortedEntries(value)) {
      FieldPlace at = place.Field("Context", field);
      if (field == "cluster") out.value.cluster = ReadString(v, at);
      if (field == "user") out.value.user = ReadString(v, at);
      // The value is dropped; the call is there for the type check that comes with reading it.
      if (field == "namespace") ReadString(v, at);
      // Contexts and users pass on only the extension names; the exec JSON is taken from clusters
      // alone.
      if (field == "extensions") out.extensionNames = ReadExtensions(v, at).names;
    }
  }
  return out;
}

// Expects an object: the caller has tested the node with IsObject, and nothing here repeats that.
KubeconfigExec ReadExec(const YAML::Node& node, const FieldPlace& place) {
  KubeconfigExec exec;
  for (const auto& [field, v] : SortedEntries(node)) {
    FieldPlace at = place.Field("ExecConfig", field);
    if (field == "apiVersion") exec.apiVersion = ReadString(v, at);
    if (field == "args") exec.args = ReadStrings(v, at);
    if (field == "command") exec.command = ReadString(v, at);
    if (field == "installHint") exec.installHint = ReadString(v, at);
    if (field == "interactiveMode") exec.interactiveMode = ReadString(v, at, "v1.ExecInteractiveMode");
    if (field == "provideClusterInfo") exec.provideClusterInfo = ReadBool(v, at);
    if (field == "env" && IsArray(v, at, "[]v1.ExecEnvVar")) {
      for (const auto& item : v) {
        std::pair<std::string, std::string> var;
        if (IsObject(item, at, "v1.ExecEnvVar")) {
          for (const auto& [name, value] : SortedEntries(item)) {
            if (name == "name") var.first = ReadString(value, at.Field("ExecEnvVar", name));
            if (name == "value") var.second = ReadString(value, at.Field("ExecEnvVar", name));
          }
        }
        // Appended even when name or value is missing, so the entries keep the number and order of
        // the list.
        exec.env.push_back(std::move(var));
      }
    }
  }
  // Done after the loop because it needs both fields, whatever their order. Under v1 a missing
  // mode stays empty, and an empty mode is one that Interactive in exec_credentials.cpp refuses.
  if (exec.interactiveMode.empty() && (exec.apiVersion == "client.authentication.k8s.io/v1beta1" ||
                                       exec.apiVersion == "client.authentication.k8s.io/v1alpha1"))
    exec.interactiveMode = "IfAvailable";
  return exec;
}

std::string ReadAuthProviderName(const YAML::Node& node, const FieldPlace& place) {
  std::string name;
  for (const auto& [field, v] : SortedEntries(node)) {
    FieldPlace at = place.Field("AuthProviderConfig", field);
    if (field == "name") name = ReadString(v, at);
    // The provider's settings are read for their types only; the name is all that is returned.
    if (field == "config" && IsObject(v, at, "map[string]string"))
      for (const auto& [key, value] : SortedEntries(v)) ReadString(value, at);
  }
  return name;
}

Named<KubeconfigUser> ReadUser(const YAML::Node& item, const FieldPlace& listPlace) {
  Named<KubeconfigUser> out;
  if (!IsObject(item, listPlace, "v1.NamedAuthInfo")) return out;
  for (const auto& [key, value] : SortedEntries(item)) {
    FieldPlace place = listPlace.Field("NamedAuthInfo", key);
    if (key == "name") out.name = ReadString(value, place);
    if (key != "user" || !IsObject(value, place, "v1.AuthInfo")) continue;
    KubeconfigUser& u = out.value;
    for (const auto& [field, v] : SortedEntries(value)) {
      FieldPlace at = place.Field("AuthInfo", field);
      if (field == "as") u.as = ReadString(v, at);
      if (field == "as-groups") u.asGroups = ReadStrings(v, at);
      if (field == "as-uid") u.asUid = ReadString(v, at);
      // Each key maps to a list of strings. The place given for errors is that of the whole field,
      // not of the single key.
      if (field == "as-user-extra" && IsObject(v, at, "map[string][]string"))
        for (const auto& [extraKey, extraValues] : SortedEntries(v))
          u.asUserExtra[extraKey] = ReadStrings(extraValues, at);
      if (field == "auth-provider" && IsObject(v, at, "v1.AuthProviderConfig"))
        u.authProvider = ReadAuthProviderName(v, at);
      if (field == "client-certificate") u.clientCertificate = ReadString(v, at);
      if (field == "client-certificate-data") u.clientCertificateData = ReadBytes(v, at);
      if (field == "client-key") u.clientKey = ReadString(v, at);
      if (field == "client-key-data") u.clientKeyData = ReadBytes(v, at);
      // A node for which IsObject returns false leaves u.exec as it was, so the user has no
      // plugin.
      if (field == "exec" && IsObject(v, at, "v1.ExecConfig")) u.exec = ReadExec(v, at);
      if (field == "extensions") out.extensionNames = ReadExtensions(v, at).names;
      if (field == "password") u.password = ReadString(v, at);
      if (field == "token") u.token = ReadString(v, at);
      if (field == "tokenFile") u.tokenFile = ReadString(v, at);
      if (field == "username") u.username = ReadString(v, at);
    }
  }
  return out;
}

// from and into are Go type names that serve the message alone, as in: error converting
// *[]NamedCluster into *map[string]*api.Cluster: duplicate name "dev" in list.
[[noreturn]] void ThrowDuplicateName(const char* from, const char* into, const std::string& name) {
  throw support::Error(
      support::Sprintf("error converting %s into %s: duplicate name \"%s\" in list", from, into, name.c_str()));
}

void RequireUniqueExtensions(const std::vector<std::string>& names) {
  std::set<std::string> seen;
  for (const auto& name : names)
    if (!seen.insert(name).second) ThrowDuplicateName("*[]NamedExtension", "*map[string]runtime.Object", name);
}

// The list becomes a map, as the conversion from the file format does it: each entry's
// extensions first, then the entry's own name.
template <class T>
std::map<std::string, T> ToMap(std::vector<Named<T>>& list, const char* from, const char* into) {
  // Values are moved out of the list, so the caller must not use its entries afterwards.
  std::map<std::string, T> out;
  for (auto& entry : list) {
    RequireUniqueExtensions(entry.extensionNames);
    // Tested first because emplace would silently keep the earlier entry and drop this one.
    // Entries without a name share the empty name, so a second one is refused.
    if (out.contains(entry.name)) ThrowDuplicateName(from, into, entry.name);
    out.emplace(entry.name, std::move(entry.value));
  }
  return out;
}

void CheckVersionAndKind(const YAML::Node& document) {
  VersionKind found = ProbeVersionAndKind(document);
  // Either field may be missing: a file with neither passes as v1 Config. With apiVersion "v2" and
  // no kind, the message names kind "Config" and version "v2".
  std::string apiVersion = found.apiVersion.empty() ? "v1" : found.apiVersion;
  std::string kind = found.kind.empty() ? "Config" : found.kind;
  if (apiVersion != "v1" || kind != "Config")
    throw support::Error(
        support::Sprintf("no kind \"%s\" is registered for version \"%s\" in scheme "
                         "\"k8s.io/client-go/tools/clientcmd/api/latest/latest.go:50\"",
                         kind.c_str(), apiVersion.c_str()));
}

}  // namespace

Kubeconfig DecodeKubeconfig(std::string_view text) {
  Kubeconfig config;
  if (text.empty()) return config;
  YAML::Node document = ParseYaml(text);
  // Text that holds only comments or a bare null gives the same default result as empty text.
  if (JsonTypeOf(document) == JsonType::Null) return config;
  // Comes before the fields, so a document of another kind is reported as such and not through
  // some field that does not fit.
  CheckVersionAndKind(document);

  // Collected as lists first, since a map could not show that a name occurred twice. It also means
  // that a type error anywhere in the document is reported before a duplicate name.
  std::vector<Named<KubeconfigCluster>> clusters;
  std::vector<Named<KubeconfigUser>> users;
  std::vector<Named<KubeconfigContext>> contexts;
  std::vector<std::string> extensionNames;
  std::vector<std::string> preferenceExtensionNames;
  FieldPlace top;
  for (const auto& [key, value] : SortedEntries(document)) {
    FieldPlace place = top.Field("Config", key);
    if (key == "clusters" && IsArray(value, place, "[]v1.NamedCluster"))
      for (const auto& item : value) clusters.push_back(ReadCluster(item, place));
    if (key == "contexts" && IsArray(value, place, "[]v1.NamedContext"))
      for (const auto& item : value) contexts.push_back(ReadContext(item, place));
    if (key == "users" && IsArray(value, place, "[]v1.NamedAuthInfo"))
      for (const auto& item : value) users.push_back(ReadUser(item, place));
    // Stored as written; whether a context of that name exists is not checked here.
    if (key == "current-context") config.currentContext = ReadString(value, place);
    if (key == "extensions") extensionNames = ReadExtensions(value, place).names;
    if (key == "preferences" && IsObject(value, place, "v1.Preferences")) {
      for (const auto& [field, v] : SortedEntries(value)) {
        FieldPlace at = place.Field("Preferences", field);
        // Preferences leave nothing in the result: colors is read for its type, and the extension
        // names serve the duplicate check.
        if (field == "colors") ReadBool(v, at);
        if (field == "extensions") preferenceExtensionNames = ReadExtensions(v, at).names;
      }
    }
  }

  // The order from here on decides which duplicate is reported: preferences, clusters, users,
  // contexts, then the top-level extensions. If a user and a context are both repeated, the
  // message names the user.
  RequireUniqueExtensions(preferenceExtensionNames);
  config.clusters = ToMap(clusters, "*[]NamedCluster", "*map[string]*api.Cluster");
  config.users = ToMap(users, "*[]NamedAuthInfo", "*map[string]*api.AuthInfo");
  config.contexts = ToMap(contexts, "*[]NamedContext", "*map[string]*api.Context");
  RequireUniqueExtensions(extensionNames);
  return config;
}

}  // namespace kube
