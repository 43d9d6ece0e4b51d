#pragma once
// Where a JSON object or array ends, found 64 bytes at a time: quotes, backslashes and
// brackets become bit masks (with AVX2 where the processor has it), the strings are masked
// out and the brackets counted. It checks
// nothing: in well-formed text it ends the value where Go's scanner ends it; in malformed
// text it agrees with Go's scanner up to the first fault, which a full check then finds.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace support {

class JsonContainerEnd {
 public:
  // baseline: with the instructions every processor of the architecture has, whatever this
  // one offers (the same ends, more slowly).
  explicit JsonContainerEnd(bool baseline = false);

  // The container's first byte has been read.
  void Start();
  // Reads on: the offset just past the container's last byte in bytes, or nothing when the
  // container goes on past them.
  std::optional<size_t> Feed(std::string_view bytes);

 private:
  bool baseline_;
  uint64_t depth_ = 0;
  bool inString_ = false;
  bool escaped_ = false;  // the next byte follows a backslash that escapes it
};

}  // namespace support
