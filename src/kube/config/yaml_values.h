#pragma once
// YAML read the way the Go client reads it: as the JSON value the document converts to
// (YAML 1.1 scalars, a repeated key keeping its last value, keys in byte order).
#include <yaml-cpp/yaml.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kube {

enum class JsonType { Null, Bool, Number, String, Array, Object };

// Parses the first document; throws support::Error("yaml: line <n>: <problem>").
YAML::Node ParseYaml(std::string_view text);

JsonType JsonTypeOf(const YAML::Node& node);

// The name Go's JSON decoder gives a value's type in its errors ("number", "object", ...).
const char* JsonTypeName(JsonType type);

std::vector<std::pair<std::string, YAML::Node>> SortedEntries(const YAML::Node& mapping);

// Compact JSON with sorted keys and the Go encoder's escapes.
std::string CompactJson(const YAML::Node& node);

}  // namespace kube
