#pragma once
// Lexical path cleaning as the Go standard library's filepath.Clean does it.
#include <string>
#include <string_view>

namespace support {

std::string CleanPath(std::string_view path);

}  // namespace support
