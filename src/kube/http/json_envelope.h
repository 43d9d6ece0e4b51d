#pragma once
// The top level of an API answer: what tells its kind apart, and the raw text of its items,
// found in the one pass that checks the answer's syntax.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kube {

struct Envelope {
  std::string topLevelType;  // "object", "array", "string", "number", "bool" or "null"
  std::optional<std::string> kind;
  std::optional<std::string> apiVersion;
  std::optional<std::string> status;           // a Status answer's "status" when it is a string
  std::optional<std::string> message;          // a Status answer's "message" when it is a string
  std::optional<std::string> typeError;        // kind or apiVersion given as something other than a string
  std::optional<std::string_view> items;       // raw text of the last "items" member
  std::vector<std::string_view> itemElements;  // raw texts of its elements when it is an array
};

// Fills envelope from json, or returns Go's syntax error text when json is malformed.
std::optional<std::string> ReadEnvelope(std::string_view json, Envelope& envelope);

// The JSON type name Go's decoder uses in its messages for a raw value: "object", "array",
// "string", "number", "bool" or "null".
std::string_view JsonTypeName(std::string_view rawValue);

}  // namespace kube
