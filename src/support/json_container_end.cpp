#include "support/json_container_end.h"

#if defined(__x86_64__)
#include <immintrin.h>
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

// Bytes of a block and how far the scan has come: depth, and whether the block begins inside
// a string or with an escaped byte.
struct ScanState {
  uint64_t depth;
  bool inString;
  bool escaped;
};

// The bytes a backslash escapes: the one after each backslash that is not itself escaped.
// carry says whether the block's first byte is escaped, and becomes the same for the next.
inline uint64_t Escaped(uint64_t backslash, bool& carry) {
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

// The scan of one block, given the way to classify its bytes and to take prefix sums modulo
// 2 (bit i set when an odd number of bits at or below i are set). Inlined into the one
// function per instruction set that calls it, so that it is compiled for that set.
template <Masks (*Classify)(const unsigned char*), uint64_t (*PrefixXor)(uint64_t)>
__attribute__((always_inline)) inline std::optional<size_t> ScanBlock(const unsigned char* block, ScanState& s) {
  Masks m = Classify(block);
  if (m.backslash != 0 || s.escaped) m.quote &= ~Escaped(m.backslash, s.escaped);
  uint64_t inString = PrefixXor(m.quote) ^ (s.inString ? ~uint64_t{0} : 0);
  s.inString = (inString >> 63) != 0;
  uint64_t open = m.open & ~inString;
  uint64_t close = m.close & ~inString;
  auto closes = static_cast<uint64_t>(__builtin_popcountll(close));
  // Too few closing brackets to reach the end, whatever their order.
  if (closes < s.depth) {
    s.depth = s.depth + static_cast<uint64_t>(__builtin_popcountll(open)) - closes;
    return std::nullopt;
  }
  for (uint64_t brackets = open | close; brackets != 0; brackets &= brackets - 1) {
    uint64_t bit = brackets & -brackets;
    if ((open & bit) != 0) {
      ++s.depth;
    } else if (--s.depth == 0) {
      return static_cast<size_t>(__builtin_ctzll(bit)) + 1;
    }
  }
  return std::nullopt;
}

template <Masks (*Classify)(const unsigned char*), uint64_t (*PrefixXor)(uint64_t)>
__attribute__((always_inline)) inline std::optional<size_t> ScanBlocks(const unsigned char* data, size_t blocks,
                                                                       ScanState& s) {
  for (size_t i = 0; i < blocks; ++i)
    if (auto end = ScanBlock<Classify, PrefixXor>(data + i * kBlock, s)) return i * kBlock + *end;
  return std::nullopt;
}

// Setting bit 5 folds '[' onto '{' and ']' onto '}', and nothing else onto either.
inline bool IsOpen(unsigned char c) { return (c | 0x20) == '{'; }
inline bool IsClose(unsigned char c) { return (c | 0x20) == '}'; }

uint64_t PrefixXorByShifts(uint64_t x) {
  for (int shift = 1; shift < 64; shift <<= 1) x ^= x << shift;
  return x;
}

#if defined(__x86_64__)

Masks ClassifySse2(const unsigned char* block) {
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i bit5 = _mm_set1_epi8(0x20);
  const __m128i open = _mm_set1_epi8('{');
  const __m128i close = _mm_set1_epi8('}');
  Masks m;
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
  return m;
}

__attribute__((target("avx2"))) Masks ClassifyAvx2(const unsigned char* block) {
  const __m256i quote = _mm256_set1_epi8('"');
  const __m256i backslash = _mm256_set1_epi8('\\');
  const __m256i bit5 = _mm256_set1_epi8(0x20);
  const __m256i open = _mm256_set1_epi8('{');
  const __m256i close = _mm256_set1_epi8('}');
  Masks m;
  for (size_t i = 0; i < kBlock; i += 32) {
    __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + i));
    __m256i folded = _mm256_or_si256(v, bit5);
    m.quote |= static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, quote)))) << i;
    m.backslash |= static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, backslash))))
                   << i;
    m.open |= static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(folded, open)))) << i;
    m.close |= static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(folded, close))))
               << i;
  }
  return m;
}

// A carry-less multiplication by all ones.
__attribute__((target("pclmul"))) uint64_t PrefixXorByMultiplication(uint64_t x) {
  __m128i product = _mm_clmulepi64_si128(_mm_set_epi64x(0, static_cast<long long>(x)), _mm_set1_epi8(-1), 0);
  return static_cast<uint64_t>(_mm_cvtsi128_si64(product));
}

__attribute__((target("avx2,pclmul,popcnt,bmi"))) std::optional<size_t> ScanBlocksAvx2(const unsigned char* data,
                                                                                       size_t blocks, ScanState& s) {
  return ScanBlocks<ClassifyAvx2, PrefixXorByMultiplication>(data, blocks, s);
}

std::optional<size_t> ScanBlocksSse2(const unsigned char* data, size_t blocks, ScanState& s) {
  return ScanBlocks<ClassifySse2, PrefixXorByShifts>(data, blocks, s);
}

using BlockScan = std::optional<size_t> (*)(const unsigned char*, size_t, ScanState&);

BlockScan ChooseBlockScan() {
  __builtin_cpu_init();
  bool wide = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("popcnt") &&
              __builtin_cpu_supports("bmi");
  return wide ? ScanBlocksAvx2 : ScanBlocksSse2;
}

std::optional<size_t> ScanWholeBlocks(const unsigned char* data, size_t blocks, ScanState& s, bool baseline) {
  static const BlockScan best = ChooseBlockScan();
  return (baseline ? ScanBlocksSse2 : best)(data, blocks, s);
}

#else

Masks ClassifyBytes(const unsigned char* block) {
  Masks m;
  for (size_t i = 0; i < kBlock; ++i) {
    uint64_t bit = uint64_t{1} << i;
    unsigned char c = block[i];
    if (c == '"') m.quote |= bit;
    if (c == '\\') m.backslash |= bit;
    if (IsOpen(c)) m.open |= bit;
    if (IsClose(c)) m.close |= bit;
  }
  return m;
}

std::optional<size_t> ScanWholeBlocks(const unsigned char* data, size_t blocks, ScanState& s, bool) {
  return ScanBlocks<ClassifyBytes, PrefixXorByShifts>(data, blocks, s);
}

#endif

// As a block's scan, one byte at a time, for the end of a piece.
std::optional<size_t> ScanByte(unsigned char c, ScanState& s) {
  bool escaped = s.escaped;
  s.escaped = c == '\\' && !escaped;
  if (c == '"') {
    if (!escaped) s.inString = !s.inString;
  } else if (!s.inString && IsOpen(c)) {
    ++s.depth;
  } else if (!s.inString && IsClose(c) && --s.depth == 0) {
    return 1;
  }
  return std::nullopt;
}

}  // namespace

JsonContainerEnd::JsonContainerEnd(bool baseline) : baseline_(baseline) {}

void JsonContainerEnd::Start() {
  depth_ = 1;
  inString_ = false;
  escaped_ = false;
}

std::optional<size_t> JsonContainerEnd::Feed(std::string_view bytes) {
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  ScanState s{depth_, inString_, escaped_};
  size_t whole = bytes.size() / kBlock * kBlock;
  std::optional<size_t> end = ScanWholeBlocks(data, whole / kBlock, s, baseline_);
  for (size_t i = whole; !end && i < bytes.size(); ++i)
    if (ScanByte(data[i], s)) end = i + 1;
  depth_ = s.depth;
  inString_ = s.inString;
  escaped_ = s.escaped;
  return end;
}

}  // namespace support
