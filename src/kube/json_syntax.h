#pragma once
// Whole-document JSON syntax check with the error texts of Go's encoding/json, which the
// client library prints for a malformed API answer.
#include <optional>
#include <string>
#include <string_view>

namespace kube {

// Nothing when text is exactly one JSON value (surrounded by white space at most); otherwise
// Go's message: "invalid character '<' looking for beginning of value",
// "unexpected end of JSON input", ...
std::optional<std::string> JsonSyntaxError(std::string_view text);

}  // namespace kube
