#include "kube/http/body_decoder.h"

#include <isa-l/igzip_lib.h>

#include <cstdint>
#include <vector>

#include "net/header_field.h"

namespace kube {
namespace {

// What libcurl, which inflated bodies before, said of bytes after the end: nothing.
constexpr const char* kBytesAfterEnd = "";

constexpr size_t kOutputBytes = 64 * 1024;

// The first coding named, as libcurl read the header: up to the first comma, blanks trimmed.
std::string_view FirstCoding(std::string_view header) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!header.empty() && (blank(header.front()) || header.front() == ',')) header.remove_prefix(1);
  header = header.substr(0, header.find(','));
  while (!header.empty() && blank(header.back())) header.remove_suffix(1);
  return header;
}

// Where inflated bytes land before they are passed on; one per thread, as decoding runs on
// the thread that drives the transfers.
uint8_t* OutputBuffer() {
  thread_local std::vector<uint8_t> buffer(kOutputBytes);
  return buffer.data();
}

}  // namespace

BodyDecoder::BodyDecoder(const std::optional<std::string>& contentEncoding) {
  std::string_view coding = contentEncoding ? FirstCoding(*contentEncoding) : std::string_view();
  if (coding.empty() || net::EqualsLowerCase(coding, "identity") || net::EqualsLowerCase(coding, "none")) {
    coding_ = Coding::Identity;
  } else if (net::EqualsLowerCase(coding, "gzip") || net::EqualsLowerCase(coding, "x-gzip")) {
    coding_ = Coding::Gzip;
  } else {
    coding_ = Coding::Unknown;
  }
}

BodyDecoder::~BodyDecoder() = default;

std::optional<std::string> BodyDecoder::Decode(std::string_view bytes, const Out& out) {
  if (coding_ == Coding::Identity) {
    out(bytes);
    return std::nullopt;
  }
  if (coding_ == Coding::Unknown) return kCorruptInput;
  if (bytes.empty()) return std::nullopt;
  if (ended_) return kBytesAfterEnd;
  if (!inflate_) {
    if (auto fault = header_.Take(bytes)) return fault;
    if (!header_.Done()) return std::nullopt;
    // Not value-initialised: isal_inflate_init sets what it needs, and the 87 KiB of buffers
    // are not touched before they are used.
    inflate_.reset(new inflate_state);
    isal_inflate_init(inflate_.get());
    inflate_->crc_flag = header_.Kind() == StreamHeader::Wrapper::Gzip ? ISAL_GZIP_NO_HDR_VER : ISAL_ZLIB_NO_HDR_VER;
    if (bytes.empty()) return std::nullopt;
  }
  return Inflate(bytes, out);
}

std::optional<std::string> BodyDecoder::Inflate(std::string_view bytes, const Out& out) {
  inflate_state& state = *inflate_;
  state.next_in = reinterpret_cast<uint8_t*>(const_cast<char*>(bytes.data()));
  state.avail_in = static_cast<uint32_t>(bytes.size());
  uint8_t* buffer = OutputBuffer();
  while (true) {
    state.next_out = buffer;
    state.avail_out = kOutputBytes;
    uint32_t before = state.avail_in;
    int result = isal_inflate(&state);
    size_t produced = kOutputBytes - state.avail_out;
    if (result < 0 || result == ISAL_NEED_DICT) return kCorruptInput;
    if (produced > 0 && !out(std::string_view(reinterpret_cast<const char*>(buffer), produced))) return std::nullopt;
    if (state.block_state == ISAL_BLOCK_FINISH) {
      ended_ = true;
      // Bytes read ahead into the bit buffer count as well as those not read.
      bool after = state.avail_in > 0 || state.read_in_length >= 8;
      return after ? std::optional<std::string>(kBytesAfterEnd) : std::nullopt;
    }
    // More output may wait only when the buffer filled up.
    if (state.avail_out > 0 && (state.avail_in == 0 || state.avail_in == before)) return std::nullopt;
  }
}

}  // namespace kube
