#pragma once
// Instants as the checks print them.
#include <string>

#include "support/timestamp.h"

namespace support {

// "2024-03-01 10:15:00 +0000 UTC" in the local time zone of the process (TZ honoured).
std::string FormatDefaultTimestamp(Timestamp t);

}  // namespace support
