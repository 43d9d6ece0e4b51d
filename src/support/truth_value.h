#pragma once
// The truth values a command line accepts, read as Go's strconv.ParseBool reads them.
#include <optional>
#include <string_view>

namespace support {

// true for "1 t T TRUE true True", false for "0 f F FALSE false False", nothing for anything else.
std::optional<bool> ParseTruthValue(std::string_view text);

}  // namespace support
