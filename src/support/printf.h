#pragma once
// printf-style formatting into std::string; the attribute lets the compiler check every format.
#include <string>

namespace support {

std::string Sprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace support
