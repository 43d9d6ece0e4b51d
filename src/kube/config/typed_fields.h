#pragma once
// Typed reading of YAML values, failing as Go's JSON decoder fails on a value of the
// wrong type: "json: cannot unmarshal number into Go struct field
// Cluster.clusters.cluster.server of type string". Null always reads as the zero value.
#include <yaml-cpp/yaml.h>

#include <string>
#include <string_view>
#include <vector>

namespace kube {

// Where a value sits: the Go struct holding the field and the JSON names leading to it.
// Both empty for a document's top-level value.
struct FieldPlace {
  std::string goStruct;
  std::string path;

  // The place of the field key inside a struct named goStructName.
  FieldPlace Field(std::string_view goStructName, std::string_view key) const;
};

[[noreturn]] void ThrowTypeError(const YAML::Node& value, const FieldPlace& place, std::string_view goType);

std::string ReadString(const YAML::Node& value, const FieldPlace& place, std::string_view goType = "string");
bool ReadBool(const YAML::Node& value, const FieldPlace& place);
std::vector<std::string> ReadStrings(const YAML::Node& value, const FieldPlace& place);
// A []byte field: a base64 string.
std::string ReadBytes(const YAML::Node& value, const FieldPlace& place);

// True for an object, false for null; throws for any other value.
bool IsObject(const YAML::Node& value, const FieldPlace& place, std::string_view goType);
// True for an array, false for null; throws for any other value.
bool IsArray(const YAML::Node& value, const FieldPlace& place, std::string_view goType);

struct VersionKind {
  std::string apiVersion;
  std::string kind;
};

// A document's apiVersion and kind, probed before anything else as the Go decoder does;
// throws "couldn't get version/kind; json parse error: ..." when the document is no
// object or they are no strings. Empty for a null document.
VersionKind ProbeVersionAndKind(const YAML::Node& document);

}  // namespace kube
