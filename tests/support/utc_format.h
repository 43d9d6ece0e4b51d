#pragma once
// Instants written as other programs write them (certificate times, HTTP dates, RFC 3339).
#include <cstdint>
#include <string>

namespace testing_files {

// unixSeconds in UTC through strftime's format.
std::string FormatUtc(int64_t unixSeconds, const char* format);

}  // namespace testing_files
