#pragma once
// An answer's Content-Encoding undone as its bytes arrive. gzip (or x-gzip) is inflated with
// ISA-L's streaming inflate after its header is read as zlib read it (StreamHeader, which
// also takes a zlib stream sent as gzip); identity, or no encoding, passes the bytes on as
// they are. A body that stops short is not a fault here: its JSON then ends early.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "kube/http/stream_header.h"

struct inflate_state;

namespace kube {

class BodyDecoder {
 public:
  // Takes the next decoded bytes; false stops the decoding.
  using Out = std::function<bool(std::string_view)>;

  // For an answer with this Content-Encoding header.
  explicit BodyDecoder(const std::optional<std::string>& contentEncoding);
  ~BodyDecoder();
  BodyDecoder(const BodyDecoder&) = delete;
  BodyDecoder& operator=(const BodyDecoder&) = delete;

  // Decodes the next bytes of the body into out. When the body cannot be decoded: the text
  // of the fault as the reader of the body reports it ("flate: corrupt input").
  std::optional<std::string> Decode(std::string_view bytes, const Out& out);

 private:
  enum class Coding { Identity, Gzip, Unknown };

  std::optional<std::string> Inflate(std::string_view bytes, const Out& out);

  Coding coding_;
  StreamHeader header_;
  std::unique_ptr<inflate_state> inflate_;
  bool ended_ = false;  // the compressed stream is whole; nothing may follow
};

}  // namespace kube
