#pragma once
// Real numbers as the reports print them.
#include <string>

namespace support {

// printf's "%.*f", except that values which are not finite read "NaN", "+Inf" and "-Inf"
// whatever their sign bit, where the C library would write "nan", "-nan" or "inf".
std::string FormatFixed(double value, int decimals);

// FormatFixed with "," between groups of three integer digits, as English texts write
// numbers: 1234567.5 with one decimal reads "1,234,567.5".
std::string FormatFixedGrouped(double value, int decimals);

}  // namespace support
