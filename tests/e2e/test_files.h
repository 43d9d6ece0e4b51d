#pragma once
// Small file and time helpers the end-to-end tests share.
#include <cstdint>
#include <string>

namespace e2e {

// The whole file, or "" when it cannot be read (a log not written yet).
std::string ReadFile(const std::string& path);

// Writes text to path, creating its folders.
void WriteFile(const std::string& path, const std::string& text);

// unixSeconds in UTC through strftime's format.
std::string FormatUtc(int64_t unixSeconds, const char* format);

}  // namespace e2e
