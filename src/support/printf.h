#pragma once
// printf-style formatting into std::string; the attribute lets the compiler check every format.
#include <cstdarg>
#include <string>

namespace support {

std::string Sprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Vsprintf(const char* format, va_list args) __attribute__((format(printf, 1, 0)));

}  // namespace support
