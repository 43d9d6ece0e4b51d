#pragma once
// The error Go's time.Parse gives for a text that is not RFC 3339.
#include <string>
#include <string_view>

namespace support {

// `parsing time "<text>" as "2006-01-02T15:04:05Z07:00": cannot parse "<rest>" as "<element>"`,
// or the range form `parsing time "<text>": month out of range`.
std::string Rfc3339ParseError(std::string_view text);

}  // namespace support
