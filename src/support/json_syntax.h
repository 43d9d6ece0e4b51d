#pragma once
// JSON well-formedness as the Go standard library checks it, with its error texts.
#include <optional>
#include <string>
#include <string_view>

namespace support {

// Empty when text is one well-formed JSON value; otherwise Go's syntax error text, e.g.
// "invalid character 'x' looking for beginning of value" or "unexpected end of JSON input".
std::optional<std::string> JsonSyntaxError(std::string_view text);

}  // namespace support
