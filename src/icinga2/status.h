#pragma once
// Icinga 2 plugin states and the rules that combine them.
#include <cstdint>
#include <string>

namespace icinga2 {

using Status = int64_t;

inline constexpr Status STATUS_OK = 0;
inline constexpr Status STATUS_WARNING = 1;
inline constexpr Status STATUS_CRITICAL = 2;
inline constexpr Status STATUS_UNKNOWN = 3;

// Critical > Warning > Unknown > OK; values outside 0..3 count as OK.
Status CombineReportStatus(Status a, Status b);

// "Ok", "Warning", "Critical", "Unknown", or "Invalid" for anything else.
std::string StatusToString(Status status);

// Status of a replica-count mismatch (only called when the counts differ).
Status StatusForReplicaMismatch(int32_t current, int32_t desired);

}  // namespace icinga2
