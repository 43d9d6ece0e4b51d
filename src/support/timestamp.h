#pragma once
// Instants, and as the API writes them (RFC 3339).
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace support {

struct Timestamp {
  int64_t unixSeconds = 0;
  int32_t nanos = 0;  // 0..999999999
  auto operator<=>(const Timestamp&) const = default;
};

Timestamp Now();
Timestamp AddSeconds(Timestamp t, int64_t seconds);

// RFC 3339 as the Go time package accepts it ("2024-03-01T10:15:00Z", fractions, offsets).
std::optional<Timestamp> ParseRfc3339(std::string_view text);

}  // namespace support
