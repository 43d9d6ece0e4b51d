/*
 * Strips a gzip or zlib header from the front of a compressed body, one byte at a time. Take feeds
 * each byte to TakeByte, which checks it and moves step_ to the next field. All progress is kept
 * in the object, so a header may be split over several calls at any point. Once Done, Take leaves
 * the remaining bytes alone, and they are the deflate data.
 */
#include "kube/http/stream_header.h"

#include <isa-l/crc.h>

namespace kube {
namespace {

// gzip's flags.
constexpr uint8_t kHeaderCrc = 0x02;
constexpr uint8_t kExtra = 0x04;
constexpr uint8_t kName = 0x08;
constexpr uint8_t kComment = 0x10;
constexpr uint8_t kReserved = 0xe0;

}  // namespace

std::optional<std::string> StreamHeader::Take(std::string_view& bytes) {
  // Running out of bytes is no fault: the caller learns from Done() whether the header is complete
  // or more input is needed.
  while (step_ != Step::Done && !bytes.empty()) {
    auto c = static_cast<uint8_t>(bytes.front());
    bytes.remove_prefix(1);
    // The checksum covers every header byte before the CRC field itself. wrapper_ starts as Gzip,
    // so the first two bytes are counted before the wrapper is known.
    if (wrapper_ == Wrapper::Gzip && step_ != Step::Crc) crc_ = crc32_gzip_refl(crc_, &c, 1);
    if (auto fault = TakeByte(c)) return fault;
  }
  return std::nullopt;
}

std::optional<std::string> StreamHeader::TakeByte(uint8_t c) {
  // The field after the one just ended: gzip's optional fields in their order.
  auto next = [&](Step from) {
    // These comparisons rely on the order of the Step enumerators. With flags 0x0a (name and
    // header CRC) the steps run Fixed, Name, Crc, Done.
    if (from < Step::ExtraLength && (flags_ & kExtra) != 0) {
      left_ = 2;
      value_ = 0;
      return Step::ExtraLength;
    }
    if (from < Step::Name && (flags_ & kName) != 0) return Step::Name;
    if (from < Step::Comment && (flags_ & kComment) != 0) return Step::Comment;
    if (from < Step::Crc && (flags_ & kHeaderCrc) != 0) {
      left_ = 2;
      value_ = 0;
      return Step::Crc;
    }
    return Step::Done;
  };
  switch (step_) {
    case Step::First:
      first_ = c;
      step_ = Step::Second;
      return std::nullopt;
    case Step::Second:
      if (first_ == 0x1f && c == 0x8b) {
        step_ = Step::Method;
        return std::nullopt;
      }
      // A zlib stream: its two bytes are the whole header.
      wrapper_ = Wrapper::Zlib;
      // Both bytes read as one big-endian number must divide by 31: 0x78 0x9c is 30876, or 31 *
      // 996.
      if (((first_ << 8) | c) % 31 != 0) return kInvalidGzipHeader;
      // Not deflate, a window past 32 KiB, or a preset dictionary.
      if ((first_ & 0x0f) != 8 || (first_ >> 4) > 7 || (c & 0x20) != 0) return kCorruptInput;
      step_ = Step::Done;
      return std::nullopt;
    case Step::Method:
      if (c != 8) return kCorruptInput;
      step_ = Step::Flags;
      return std::nullopt;
    case Step::Flags:
      if ((c & kReserved) != 0) return kInvalidGzipHeader;
      flags_ = c;
      step_ = Step::Fixed;
      left_ = 6;  // time, extra flags, system
      return std::nullopt;
    case Step::Fixed:
      if (--left_ == 0) step_ = next(Step::Fixed);
      return std::nullopt;
    case Step::ExtraLength:
      // left_ is 2 and then 1, so the shifts are 0 and 8: bytes 0x05 0x01 give 261.
      value_ |= uint32_t{c} << (8 * (2 - left_));
      if (--left_ > 0) return std::nullopt;
      left_ = value_;
      // An empty extra field has to be passed over here, because decrementing a left_ of zero in
      // Step::Extra would wrap around.
      step_ = left_ > 0 ? Step::Extra : next(Step::Extra);
      return std::nullopt;
    case Step::Extra:
      if (--left_ == 0) step_ = next(Step::Extra);
      return std::nullopt;
    case Step::Name:
      if (c == 0) step_ = next(Step::Name);
      return std::nullopt;
    case Step::Comment:
      if (c == 0) step_ = next(Step::Comment);
      return std::nullopt;
    case Step::Crc:
      value_ |= uint32_t{c} << (8 * (2 - left_));
      if (--left_ > 0) return std::nullopt;
      // gzip stores only the low 16 bits of the header's CRC-32.
      if (value_ != (crc_ & 0xffff)) return kInvalidGzipHeader;
      step_ = Step::Done;
      return std::nullopt;
    case Step::Done:
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace kube
