#pragma once
// Operating-system errors worded as the Go standard library words them.
#include <string>
#include <string_view>

namespace support {

// "no such file or directory" for ENOENT, "errno N" for a number without a text.
std::string ErrnoText(int err);

// "<op> <path>: <errno text>", e.g. "open /x: permission denied".
std::string PathErrorText(std::string_view op, std::string_view path, int err);

}  // namespace support
