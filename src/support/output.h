#pragma once
// Whole writes to the standard streams: each call is one write(2) loop, so lines written
// from several threads never interleave within a line.
#include <string_view>

namespace support {

void WriteStdout(std::string_view text);
void WriteStderr(std::string_view text);

}  // namespace support
