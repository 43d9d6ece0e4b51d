#pragma once
// The header in front of a compressed body's deflate stream, gzip's or zlib's, told apart and
// checked as zlib did when libcurl inflated bodies: the faults it finds, in the order it finds
// them, read as "gzip: invalid header" or "flate: corrupt input".
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kube {

// What the reader of a compressed body says of a fault in it.
inline constexpr const char* kInvalidGzipHeader = "gzip: invalid header";
inline constexpr const char* kCorruptInput = "flate: corrupt input";

class StreamHeader {
 public:
  enum class Wrapper { Gzip, Zlib };

  // Takes the header's bytes from the front of bytes, leaving the rest; a fault's text.
  std::optional<std::string> Take(std::string_view& bytes);
  // Whether the whole header has been taken, and of which wrapper it was.
  bool Done() const { return step_ == Step::Done; }
  Wrapper Kind() const { return wrapper_; }

 private:
  enum class Step { First, Second, Method, Flags, Fixed, ExtraLength, Extra, Name, Comment, Crc, Done };

  std::optional<std::string> TakeByte(uint8_t c);

  Step step_ = Step::First;
  Wrapper wrapper_ = Wrapper::Gzip;
  uint8_t first_ = 0;
  uint8_t flags_ = 0;
  uint32_t left_ = 0;   // bytes of the current field still to come
  uint32_t value_ = 0;  // the little-endian field being read
  uint32_t crc_ = 0;    // of the gzip header so far
};

}  // namespace kube
