/*
 * Reads YAML nodes as the types a Go struct would have, switching on the JSON type each node
 * stands for. Null gives an empty value or false, the expected type gives the value, and anything
 * else ends in ThrowTypeError. Callers carry a FieldPlace down the document so that the error can
 * name the field.
 */
#include "kube/config/typed_fields.h"

#include "kube/config/version_kind.h"
#include "kube/config/yaml_values.h"
#include "support/base64.h"
#include "support/error.h"
#include "support/printf.h"

namespace kube {

// The path grows while the struct name is replaced: from path "clusters", Field("Cluster",
// "server") gives struct "Cluster" and path "clusters.server". An empty parent path gets no
// leading dot.
FieldPlace FieldPlace::Field(std::string_view goStructName, std::string_view key) const {
  FieldPlace child{std::string(goStructName), path};
  if (!child.path.empty()) child.path += '.';
  child.path += key;
  return child;
}

void ThrowTypeError(const YAML::Node& value, const FieldPlace& place, std::string_view goType) {
  const char* valueType = JsonTypeName(JsonTypeOf(value));
  std::string type(goType);
  // Only a place with both parts empty is a top-level value. An empty struct name with path "kind"
  // still takes the field form and prints ".kind".
  if (place.goStruct.empty() && place.path.empty())
    throw support::Error(
        support::Sprintf("json: cannot unmarshal %s into Go value of type %s", valueType, type.c_str()));
  throw support::Error(support::Sprintf("json: cannot unmarshal %s into Go struct field %s.%s of type %s", valueType,
                                        place.goStruct.c_str(), place.path.c_str(), type.c_str()));
}

std::string ReadString(const YAML::Node& value, const FieldPlace& place, std::string_view goType) {
  switch (JsonTypeOf(value)) {
    case JsonType::Null:
      return {};
    case JsonType::String:
      return value.Scalar();
    default:
      ThrowTypeError(value, place, goType);
  }
}

bool ReadBool(const YAML::Node& value, const FieldPlace& place) {
  switch (JsonTypeOf(value)) {
    case JsonType::Null:
      return false;
    case JsonType::Bool:
      return CompactJson(value) == "true";
    default:
      ThrowTypeError(value, place, "bool");
  }
}

std::vector<std::string> ReadStrings(const YAML::Node& value, const FieldPlace& place) {
  std::vector<std::string> out;
  if (!IsArray(value, place, "[]string")) return out;
  // Items share the array's place, so an error names the field without an index and gives the type
  // as "string". A null item becomes an empty string.
  for (const auto& item : value) out.push_back(ReadString(item, place));
  return out;
}

std::string ReadBytes(const YAML::Node& value, const FieldPlace& place) {
  switch (JsonTypeOf(value)) {
    case JsonType::Null:
      return {};
    case JsonType::String:
      return support::DecodeBase64(value.Scalar());
    default:
      // Go's byte is another name for uint8, hence this spelling of the type.
      ThrowTypeError(value, place, "[]uint8");
  }
}

// False tells the caller to keep its default and skip the members.
bool IsObject(const YAML::Node& value, const FieldPlace& place, std::string_view goType) {
  switch (JsonTypeOf(value)) {
    case JsonType::Null:
      return false;
    case JsonType::Object:
      return true;
    default:
      ThrowTypeError(value, place, goType);
  }
}

bool IsArray(const YAML::Node& value, const FieldPlace& place, std::string_view goType) {
  switch (JsonTypeOf(value)) {
    case JsonType::Null:
      return false;
    case JsonType::Array:
      return true;
    default:
      ThrowTypeError(value, place, goType);
  }
}

VersionKind ProbeVersionAndKind(const YAML::Node& document) {
  VersionKind out;
  // The try block spans the whole probe, so type errors of the document and of either field get
  // the same prefix.
  try {
    if (JsonTypeOf(document) == JsonType::Null) return out;
    if (JsonTypeOf(document) != JsonType::Object) ThrowTypeError(document, {}, kVersionKindGoType);
    for (const auto& [key, value] : SortedEntries(document)) {
      if (key == "apiVersion") out.apiVersion = ReadString(value, FieldPlace{}.Field("", key));
      if (key == "kind") out.kind = ReadString(value, FieldPlace{}.Field("", key));
    }
  } catch (const support::Error& e) {
    throw support::Error(kVersionKindError + std::string(e.what()));
  }
  return out;
}

}  // namespace kube
