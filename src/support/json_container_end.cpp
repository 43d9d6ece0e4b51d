#include "support/json_container_end.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace support {
namespace {

constexpr size_t kBlock = 64;

// One bit per byte of a block.
struct Masks {
  uint64_t quote = 0;
  uint64_t backslash = 0;
  uint64_t open = 0;   // { and [
  uint64_t close = 0;  // } and ]
};

Masks Classify(const unsigned char* block) {
  Masks m;
#if defined(__SSE2__)
  // Setting bit 5 folds '[' onto '{' and ']' onto '}', and nothing else onto either.
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i bit5 = _mm_set1_epi8(0x20);
  const __m128i open = _mm_set1_epi8('{');
  const __m128i close = _mm_set1_epi8('}');
  for (size_t i = 0; i < kBlock; i += 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + i));
    __m128i folded = _mm_or_si128(v, bit5);
    auto bits = [&](__m128i equal) {
      return static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(equal))) << i;
    };
    m.quote |= bits(_mm_cmpeq_epi8(v, quote));
    m.backslash |= bits(_mm_cmpeq_epi8(v, backslash));
    m.open |= bits(_mm_cmpeq_epi8(folded, open));
    m.close |= bits(_mm_cmpeq_epi8(folded, close));
  }
#else
  for (size_t i = 0; i < kBlock; ++i) {
    uint64_t bit = uint64_t{1} << i;
    unsigned char c = block[i];
    if (c == '"') m.quote |= bit;
    if (c == '\\') m.backslash |= bit;
    if ((c | 0x20) == '{') m.open |= bit;
    if ((c | 0x20) == '}') m.close |= bit;
  }
#endif
  return m;
}

// The bytes a backslash escapes: the one after each backslash that is not itself escaped.
// carry says whether the block's first byte is escaped, and becomes the same for the next.
uint64_t Escaped(uint64_t backslash, bool& carry) {
  const uint64_t even = 0x5555555555555555ULL;
  uint64_t carried = carry ? 1 : 0;
  backslash &= ~carried;
  uint64_t followsBackslash = backslash << 1 | carried;
  // Adding the starts of the runs that begin on odd bits carries each such run past its end;
  // runs that begin on even bits stay, so their escaped bytes can be told by parity.
  uint64_t oddStarts = backslash & ~even & ~followsBackslash;
  uint64_t evenRuns = 0;
  carry = __builtin_add_overflow(oddStarts, backslash, &evenRuns);
  return (even ^ (evenRuns << 1)) & followsBackslash;
}

// Bit i set when an odd number of bits at or below i are set.
uint64_t PrefixXor(uint64_t x) {
  for (int shift = 1; shift < 64; shift <<= 1) x ^= x << shift;
  return x;
}

}  // namespace

void JsonContainerEnd::Start() {
  depth_ = 1;
  inString_ = false;
  escaped_ = false;
}

std::optional<size_t> JsonContainerEnd::Feed(std::string_view bytes) {
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t i = 0;
  for (; i + kBlock <= bytes.size(); i += kBlock)
    if (auto end = FeedBlock(data + i)) return i + *end;
  for (; i < bytes.size(); ++i)
    if (auto end = FeedByte(data[i])) return i + *end;
  return std::nullopt;
}

std::optional<size_t> JsonContainerEnd::FeedBlock(const unsigned char* block) {
  Masks m = Classify(block);
  if (m.backslash != 0 || escaped_) m.quote &= ~Escaped(m.backslash, escaped_);
  uint64_t inString = PrefixXor(m.quote) ^ (inString_ ? ~uint64_t{0} : 0);
  inString_ = (inString >> 63) != 0;
  uint64_t open = m.open & ~inString;
  uint64_t close = m.close & ~inString;
  auto opens = static_cast<uint64_t>(__builtin_popcountll(open));
  auto closes = static_cast<uint64_t>(__builtin_popcountll(close));
  // Too few closing brackets to reach the end, whatever their order.
  if (closes < depth_) {
    depth_ = depth_ + opens - closes;
    return std::nullopt;
  }
  for (uint64_t brackets = open | close; brackets != 0; brackets &= brackets - 1) {
    uint64_t bit = brackets & -brackets;
    if ((open & bit) != 0) {
      ++depth_;
    } else if (--depth_ == 0) {
      return static_cast<size_t>(__builtin_ctzll(bit)) + 1;
    }
  }
  return std::nullopt;
}

// As FeedBlock, one byte at a time, for the end of a piece.
std::optional<size_t> JsonContainerEnd::FeedByte(unsigned char c) {
  bool escaped = escaped_;
  escaped_ = c == '\\' && !escaped;
  if (c == '"') {
    if (!escaped) inString_ = !inString_;
  } else if (!inString_ && (c | 0x20) == '{') {
    ++depth_;
  } else if (!inString_ && (c | 0x20) == '}' && --depth_ == 0) {
    return 1;
  }
  return std::nullopt;
}

}  // namespace support
