// A gzip answer's body, inflated as it arrives: whatever the bytes and however the network cuts
// them into pieces, the same bytes or the same fault come out, and nothing crashes.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "fuzz_input.h"
#include "kube/http/body_decoder.h"

namespace {

// The bytes out, or "fault: " and its text.
std::string Decoded(std::string_view body, size_t pieceSize) {
  kube::BodyDecoder decoder(std::string("gzip"));
  std::string out;
  for (size_t at = 0; at < body.size(); at += pieceSize) {
    auto fault = decoder.Decode(body.substr(at, pieceSize), [&](std::string_view piece) {
      out.append(piece);
      // As the transport does, a body that grows too large is refused.
      return out.size() < (size_t{8} << 20);
    });
    if (fault) return "fault: " + *fault;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  size_t pieceSize = 1 + data[0] % 64;
  std::string_view body = fuzz::Text(data + 1, size - 1);
  if (Decoded(body, body.size() + 1) != Decoded(body, pieceSize)) std::abort();
  return 0;
}
