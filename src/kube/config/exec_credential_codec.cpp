/*
 * Writes the request an exec credential plugin receives and decodes the document it prints.
 * Decoding goes through one path for JSON and YAML: the text becomes a YAML node, its version and
 * kind are settled, then the status fields are read with that version in the type names of error
 * messages. Problems in those steps are reported as decoding errors, while the later checks
 * compare the result with the configured version and look for usable credentials. Nothing is kept
 * between calls.
 */
#include "kube/config/exec_credential_codec.h"

#include "kube/config/typed_fields.h"
#include "kube/config/yaml_values.h"
#include "support/base64.h"
#include "support/error.h"
#include "support/json_syntax.h"
#include "support/json_writer.h"
#include "support/printf.h"
#include "support/time_parse_error.h"

namespace kube {
namespace {

constexpr const char* kGroup = "client.authentication.k8s.io";
constexpr const char* kSchemeName = "k8s.io/client-go/plugin/pkg/client/auth/exec/exec.go:62";

void AppendField(std::string& out, const char* name, const std::string& value) {
  out += ',';
  support::AppendJsonString(out, name);
  out += ':';
  support::AppendJsonString(out, value);
}

// Needs config.exec to be set. Optional fields are left out when empty or false, but "config" is
// written in any case, as null when there is no extension. clusterConfigJson is pasted in
// unescaped, so it has to be valid JSON already.
std::string ClusterJson(const Config& config) {
  std::string out = "{\"server\":";
  support::AppendJsonString(out, config.host);
  if (!config.serverName.empty()) AppendField(out, "tls-server-name", config.serverName);
  if (config.insecure) out += ",\"insecure-skip-tls-verify\":true";
  if (!config.caData.empty()) AppendField(out, "certificate-authority-data", support::EncodeBase64(config.caData));
  if (!config.proxyUrl.empty()) AppendField(out, "proxy-url", config.proxyUrl);
  if (config.disableCompression) out += ",\"disable-compression\":true";
  out += ",\"config\":";
  out += config.exec->clusterConfigJson.empty() ? "null" : config.exec->clusterConfigJson;
  return out + "}";
}

bool LooksLikeJson(std::string_view text) {
  size_t start = text.find_first_not_of(" \t\r\n");
  return start != std::string_view::npos && text[start] == '{';
}

// Text starting with "{" must pass the strict JSON check first, because the YAML parser accepts
// more: {token: abc} is a YAML mapping but not JSON. Blank output does not look like JSON and goes
// straight to the YAML parser.
YAML::Node ParseOutput(std::string_view output) {
  if (LooksLikeJson(output)) {
    if (auto problem = support::JsonSyntaxError(output))
      throw support::Error("couldn't get version/kind; json parse error: " + *problem);
  }
  return ParseYaml(output);
}

// The version the document decodes as. Without an apiVersion it decodes into the internal
// form, which no plugin configuration names.
std::string DecodedVersion(const YAML::Node& document) {
  VersionKind found = ProbeVersionAndKind(document);
  // This matches no configured version, so the caller reports a version mismatch instead of a
  // decoding error. The kind is not looked at in this case.
  if (found.apiVersion.empty()) return std::string(kGroup) + "/__internal";
  // A missing kind is taken as ExecCredential; a wrong one is refused below.
  std::string kind = found.kind.empty() ? "ExecCredential" : found.kind;
  bool known = found.apiVersion == std::string(kGroup) + "/v1" || found.apiVersion == std::string(kGroup) + "/v1beta1";
  if (!known || kind != "ExecCredential")
    throw support::Error(support::Sprintf("no kind \"%s\" is registered for version \"%s\" in scheme \"%s\"",
                                          kind.c_str(), found.apiVersion.c_str(), kSchemeName));
  return found.apiVersion;
}

// An RFC 3339 time; its own decoder reads it as a plain string first.
std::optional<support::Timestamp> ReadTime(const YAML::Node& value) {
  // A null time means no expiry, the same as leaving the field out.
  if (JsonTypeOf(value) == JsonType::Null) return std::nullopt;
  if (JsonTypeOf(value) != JsonType::String) ThrowTypeError(value, {}, "string");
  auto time = support::ParseRfc3339(value.Scalar());
  if (!time) throw support::Error(support::Rfc3339ParseErrorText(value.Scalar()));
  return time;
}

// The status fields, or nothing when the document has no status.
std::optional<ExecCredentialStatus> ReadStatus(const YAML::Node& document, const std::string& version) {
  // Takes what follows the last slash: "client.authentication.k8s.io/v1" gives
  // "v1.ExecCredentialStatus".
  std::string statusType = version.substr(version.rfind('/') + 1) + ".ExecCredentialStatus";
  std::optional<ExecCredentialStatus> status;
  if (JsonTypeOf(document) != JsonType::Object) return status;
  for (const auto& [key, value] : SortedEntries(document)) {
    FieldPlace place = FieldPlace{}.Field("ExecCredential", key);
    if (key != "status" || !IsObject(value, place, statusType)) continue;
    // Set before the fields are read, so an empty status object counts as present and fails later
    // for its missing token, not for a missing status.
    status.emplace();
    for (const auto& [field, v] : SortedEntries(value)) {
      FieldPlace at = place.Field("ExecCredentialStatus", field);
      if (field == "clientCertificateData") status->certPem = ReadString(v, at);
      if (field == "clientKeyData") status->keyPem = ReadString(v, at);
      if (field == "expirationTimestamp") status->expiry = ReadTime(v);
      if (field == "token") status->token = ReadString(v, at);
    }
  }
  return status;
}

}  // namespace

std::string ExecCredentialRequest(const Config& config, bool interactive) {
  std::string out = "{\"kind\":\"ExecCredential\",\"apiVersion\":";
  support::AppendJsonString(out, config.exec->apiVersion);
  out += ",\"spec\":{";
  if (config.exec->provideClusterInfo) out += "\"cluster\":" + ClusterJson(config) + ",";
  // The first brace closes spec and the second the document; the cluster part above brings its own
  // trailing comma.
  out += interactive ? "\"interactive\":true}}\n" : "\"interactive\":false}}\n";
  return out;
}

ExecCredentialStatus DecodeExecCredential(std::string_view output, const std::string& apiVersion) {
  // Declared outside the try so that only decoding failures get the "decoding stdout: " prefix,
  // not the checks after it.
  std::string version;
  std::optional<ExecCredentialStatus> status;
  try {
    YAML::Node document = ParseOutput(output);
    version = DecodedVersion(document);
    status = ReadStatus(document, version);
  } catch (const support::Error& e) {
    throw support::Error(std::string("decoding stdout: ") + e.what());
  }
  // Both known versions decode, so a plugin configured for v1 that answers with v1beta1 gets this
  // far and is refused here.
  if (version != apiVersion)
    throw support::Error("exec plugin is configured to use API version " + apiVersion + ", plugin returned version " +
                         version);
  if (!status) throw support::Error("exec plugin didn't return a status field");
  if (status->token.empty() && status->certPem.empty() && status->keyPem.empty())
    throw support::Error("exec plugin didn't return a token or cert/key pair");
  // True when exactly one of the two is empty. A token does not excuse half a pair.
  if (status->certPem.empty() != status->keyPem.empty())
    throw support::Error("exec plugin returned only certificate or key, not both");
  return *status;
}

}  // namespace kube
