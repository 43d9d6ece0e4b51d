#pragma once
// JSON well-formedness as the Go standard library checks it, with its error texts; the same
// pass outlines the document's top level, so that large answers are read only once.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace support {

// Empty when text is one well-formed JSON value; otherwise Go's syntax error text, e.g.
// "invalid character 'x' looking for beginning of value" or "unexpected end of JSON input".
std::optional<std::string> JsonSyntaxError(std::string_view text);

struct JsonMember {
  std::string_view key;    // raw, quotes included
  std::string_view value;  // raw
};

struct JsonOutline {
  char topLevel = '\0';                    // the first byte of the top-level value
  std::vector<JsonMember> members;         // of a top-level object, in order
  std::vector<std::string_view> elements;  // of the array in the last member named elementsOf
};

// JsonSyntaxError, and for well-formed text its outline. elementsOf is a key as it appears
// in the text (an escaped spelling of the same key is not recognised).
std::optional<std::string> OutlineJson(std::string_view text, std::string_view elementsOf, JsonOutline& outline);

}  // namespace support
