#pragma once
// The top level of an API answer, read from text that has passed the syntax check: what
// tells its kind apart, and the raw text of its items.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kube {

struct Envelope {
  std::string topLevelType;  // "object", "array", "string", "number", "bool" or "null"
  std::optional<std::string> kind;
  std::optional<std::string> apiVersion;
  std::optional<std::string> status;   // a Status answer's "status" when it is a string
  std::optional<std::string> message;  // a Status answer's "message" when it is a string
  std::optional<std::string> typeError;  // kind or apiVersion given as something other than a string
  std::optional<std::string_view> items;  // raw text of the last "items" member
};

Envelope ReadEnvelope(std::string_view json);

// Calls fn with the raw text of each element of a JSON array (raw text of a valid array).
void ForEachArrayElement(std::string_view array, const std::function<void(std::string_view)>& fn);

// The JSON type name Go's decoder uses in its messages for a raw value: "object", "array",
// "string", "number", "bool" or "null".
std::string_view JsonTypeName(std::string_view rawValue);

}  // namespace kube
