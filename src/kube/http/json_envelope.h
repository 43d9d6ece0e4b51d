#pragma once
// The top level of an API answer: what tells its kind apart, and the type of its items.
#include <optional>
#include <string>
#include <string_view>

namespace kube {

struct Envelope {
  std::string topLevelType;  // "object", "array", "string", "number", "bool" or "null"
  std::optional<std::string> kind;
  std::optional<std::string> apiVersion;
  std::optional<std::string> status;     // a Status answer's "status" when it is a string
  std::optional<std::string> message;    // a Status answer's "message" when it is a string
  std::optional<std::string> reason;     // a Status answer's "reason" when it is a string
  std::optional<std::string> typeError;  // kind or apiVersion given as something other than a string
  std::optional<std::string> itemsType;  // JsonTypeName of the last "items" member
};

// Notes one member of the top-level object, in document order. key is unescaped; value is
// the raw text for kind, apiVersion, status, message and reason, at least the first byte
// otherwise.
void AddEnvelopeMember(const std::string& key, std::string_view value, Envelope& envelope);

// The text of a well-formed JSON string literal, quotes removed and escapes resolved.
std::string UnescapeJsonString(std::string_view raw);

// The JSON type name Go's decoder uses in its messages for a raw value: "object", "array",
// "string", "number", "bool" or "null".
std::string_view JsonTypeName(std::string_view rawValue);

}  // namespace kube
