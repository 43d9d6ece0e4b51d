#pragma once
// Instants in the RFC text forms that certificate messages use.
#include <string>

#include "support/timestamp.h"

namespace support {

// "Monday, 02-Jan-06 15:04:05 UTC": RFC 850 with the full weekday name, in UTC.
std::string FormatRfc850Utc(Timestamp t);

// "2006-01-02T15:04:05Z" in UTC, or with the local offset ("+01:00"; "Z" when it is zero).
std::string FormatRfc3339Utc(Timestamp t);
std::string FormatRfc3339Local(Timestamp t);

}  // namespace support
