#pragma once
// Signed 64-bit integer literals read as Go's strconv.ParseInt(s, 0, 64) reads them: an optional
// sign, then decimal, "0x"/"0o"/"0b" in either case, or a leading "0" for octal; underscores only
// between digits or right after a prefix.
#include <cstdint>
#include <string_view>

namespace support {

struct IntLiteral {
  enum class Status { Ok, InvalidSyntax, OutOfRange };
  Status status = Status::InvalidSyntax;
  int64_t value = 0;  // set when status is Ok
};

IntLiteral ParseIntLiteral(std::string_view text);

}  // namespace support
