#pragma once
// An instant in the RFC 850 text form that certificate descriptions use.
#include <string>

#include "support/timestamp.h"

namespace support {

// "Monday, 02-Jan-06 15:04:05 UTC": RFC 850 with the full weekday name, in UTC.
std::string FormatRfc850Utc(Timestamp t);

}  // namespace support
