#pragma once
// Why Go's time.Parse(time.RFC3339, value) refuses a value, in its words.
#include <string>
#include <string_view>

namespace support {

// For a value ParseRfc3339 refuses, e.g. `parsing time "2024-03-01 10:15:00Z" as
// "2006-01-02T15:04:05Z07:00": cannot parse " 10:15:00Z" as "T"` or
// `parsing time "2024-03-01T10:15:60Z": second out of range`.
std::string Rfc3339ParseErrorText(std::string_view value);

}  // namespace support
