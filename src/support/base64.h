#pragma once
// Standard base64 (with padding) as the Go standard library reads and writes it.
#include <string>
#include <string_view>

namespace support {

std::string EncodeBase64(std::string_view data);

// Line breaks (CR, LF) are skipped; any other byte outside the alphabet, or missing or
// misplaced padding, throws support::Error("illegal base64 data at input byte <n>").
std::string DecodeBase64(std::string_view text);

}  // namespace support
