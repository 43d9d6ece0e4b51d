#pragma once
// Decimal integers read as Go's strconv.Atoi reads them on a 64-bit machine.
#include <cstdint>
#include <optional>
#include <string_view>

namespace support {

// An optional sign ("+" or "-") and decimal digits within the signed 64-bit range, nothing
// else: no blanks, prefixes, underscores or exponents. Nothing when text is not such a number.
std::optional<int64_t> GoAtoi(std::string_view text);

}  // namespace support
