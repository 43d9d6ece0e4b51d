/*
 * Converts between bytes and padded base64 text. Encoding takes three bytes at a time; decoding
 * calls DecodeQuantum for each group of four characters, which looks them up in a table built at
 * compile time and throws through Corrupt at the first error, so no partial result comes back.
 */
#include "support/base64.h"

#include <array>
#include <cstdint>

#include "support/error.h"
#include "support/printf.h"

namespace support {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr uint8_t kInvalid = 0xff;

constexpr std::array<uint8_t, 256> DecodeMap() {
  std::array<uint8_t, 256> map{};
  for (auto& v : map) v = kInvalid;
  for (uint8_t i = 0; i < 64; ++i) map[static_cast<uint8_t>(kAlphabet[i])] = i;
  return map;
}
constexpr auto kDecodeMap = DecodeMap();

[[noreturn]] void Corrupt(size_t offset) { throw Error(Sprintf("illegal base64 data at input byte %zu", offset)); }

bool IsLineBreak(char c) { return c == '\n' || c == '\r'; }

// Decodes one group of four characters starting at si and returns the index after it;
// the offsets reported on failure are those the Go decoder reports.
size_t DecodeQuantum(std::string_view src, size_t si, std::string& out) {
  uint8_t dbuf[4] = {0, 0, 0, 0};
  size_t dlen = 4;
  for (size_t j = 0; j < 4; ++j) {
    if (si == src.size()) {
      if (j == 0) return si;
      // Without line breaks this is where the group starts: for "TWFuTQ", si is 6 and j is 2,
      // giving byte 4.
      Corrupt(si - j);  // a partial group: padding is required
    }
    char in = src[si++];
    uint8_t value = kDecodeMap[static_cast<uint8_t>(in)];
    if (value != kInvalid) {
      dbuf[j] = value;
      continue;
    }
    if (IsLineBreak(in)) {
      // At j == 0 this wraps around and the loop's ++j brings it back to 0, so a line break uses
      // up no place in the group.
      --j;
      continue;
    }
    if (in != '=' || j < 2) Corrupt(si - 1);
    if (j == 2) {  // "==" expected; the first '=' is consumed
      while (si < src.size() && IsLineBreak(src[si])) ++si;
      if (si == src.size()) Corrupt(src.size());
      if (src[si] != '=') Corrupt(si - 1);
      ++si;
    }
    while (si < src.size() && IsLineBreak(src[si])) ++si;
    if (si < src.size()) Corrupt(si);  // data after the padding
    // Two characters before the padding give one byte, three give two. For "TQ==", 19 << 18 | 16
    // << 12 is 5046272, whose top byte is 77, "M".
    dlen = j;
    break;
  }
  uint32_t val = uint32_t{dbuf[0]} << 18 | uint32_t{dbuf[1]} << 12 | uint32_t{dbuf[2]} << 6 | dbuf[3];
  char bytes[3] = {static_cast<char>(val >> 16), static_cast<char>(val >> 8), static_cast<char>(val)};
  out.append(bytes, dlen - 1);
  return si;
}

}  // namespace

std::string EncodeBase64(std::string_view data) {
  std::string out;
  out.reserve((data.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= data.size(); i += 3) {
    // Without the uint8_t casts a negative char would sign-extend over the other bytes' bits.
    uint32_t v = uint32_t{static_cast<uint8_t>(data[i])} << 16 | uint32_t{static_cast<uint8_t>(data[i + 1])} << 8 |
                 static_cast<uint8_t>(data[i + 2]);
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  size_t rest = data.size() - i;
  if (rest > 0) {
    uint32_t v = uint32_t{static_cast<uint8_t>(data[i])} << 16;
    if (rest == 2) v |= uint32_t{static_cast<uint8_t>(data[i + 1])} << 8;
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    // One leftover byte gives two characters and "==", two give three and "=": "M" becomes "TQ=="
    // and "Ma" becomes "TWE=".
    out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::string DecodeBase64(std::string_view text) {
  std::string out;
  out.reserve(text.size() / 4 * 3);
  size_t si = 0;
  while (si < text.size()) si = DecodeQuantum(text, si, out);
  return out;
}

}  // namespace support
