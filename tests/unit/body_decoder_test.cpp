// Gzip answers inflated as their bytes arrive: every way of cutting the body into pieces gives
// the same bytes, and a body that does not inflate fails with the text the transport gave
// when libcurl inflated it.
#include "kube/http/body_decoder.h"

#include <gtest/gtest.h>
#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>

#include <string>

namespace {

std::string Compress(const std::string& text, uint16_t wrapper) {
  std::string out(text.size() + 1024, '\0');
  isal_zstream stream;
  isal_deflate_init(&stream);
  stream.gzip_flag = wrapper;
  stream.end_of_stream = 1;
  stream.next_in = reinterpret_cast<uint8_t*>(const_cast<char*>(text.data()));
  stream.avail_in = static_cast<uint32_t>(text.size());
  stream.next_out = reinterpret_cast<uint8_t*>(out.data());
  stream.avail_out = static_cast<uint32_t>(out.size());
  EXPECT_EQ(isal_deflate(&stream), COMP_OK);
  out.resize(stream.total_out);
  return out;
}

// What decoding body in pieces of pieceSize gives: the bytes, or "fault: " and its text.
std::string Decoded(const std::optional<std::string>& encoding, const std::string& body, size_t pieceSize) {
  kube::BodyDecoder decoder(encoding);
  std::string out;
  for (size_t at = 0; at < body.size(); at += pieceSize) {
    auto fault = decoder.Decode(std::string_view(body).substr(at, pieceSize), [&](std::string_view piece) {
      out.append(piece);
      return true;
    });
    if (fault) return "fault: " + *fault;
  }
  return out;
}

// A text that compresses well but not to nothing: many pieces of output from few of input.
std::string ListText() {
  std::string text = R"({"kind":"PodList","items":[)";
  for (int i = 0; i < 20000; ++i) text += R"({"metadata":{"name":"pod-)" + std::to_string(i * 7919 % 10007) + R"("}},)";
  return text + "{}]}";
}

TEST(BodyDecoder, InflatesGzipAndZlibInAnyPieces) {
  const std::string text = ListText();
  for (uint16_t wrapper : {IGZIP_GZIP, IGZIP_ZLIB}) {
    const std::string body = Compress(text, wrapper);
    for (size_t piece : {size_t{1}, size_t{2}, size_t{3}, size_t{1000}, body.size()})
      ASSERT_TRUE(Decoded("gzip", body, piece) == text) << "wrapper " << wrapper << ", pieces of " << piece;
  }
  const std::string gzip = Compress(text, IGZIP_GZIP);
  for (const char* name : {"x-gzip", "GZip", " gzip , deflate"}) EXPECT_TRUE(Decoded(name, gzip, 4096) == text) << name;
  // Cut short, it ends early: the JSON then reads as cut.
  std::string cut = Decoded("gzip", gzip.substr(0, gzip.size() / 2), 100);
  EXPECT_TRUE(text.starts_with(cut));
  EXPECT_LT(cut.size(), text.size());
}

TEST(BodyDecoder, FaultsAndOtherCodings) {
  const std::string text = ListText();
  const std::string gzip = Compress(text, IGZIP_GZIP);
  std::string corrupt = gzip;
  for (size_t i = 10; i + 8 < corrupt.size(); i += 3) corrupt[i] ^= 0x5a;
  std::string badChecksum = gzip;
  badChecksum[badChecksum.size() - 6] ^= 1;
  std::string badMethod = gzip;
  badMethod[2] = 7;
  struct Case {
    std::optional<std::string> encoding;
    std::string body;
    std::string result;  // as Decoded gives it
  };
  const Case cases[] = {
      {"gzip", corrupt, "fault: flate: corrupt input"},
      {"gzip", badChecksum, "fault: flate: corrupt input"},
      {"gzip", badMethod, "fault: flate: corrupt input"},
      {"gzip", "\x1f\x8c" + gzip.substr(2), "fault: gzip: invalid header"},
      {"gzip", R"({"kind":"PodList"})", "fault: gzip: invalid header"},
      // Nothing may follow the stream: libcurl said nothing of such bytes.
      {"gzip", gzip + "x", "fault: "},
      {"gzip", gzip + gzip, "fault: "},
      {"gzip", Compress(text, IGZIP_ZLIB) + "x", "fault: "},
      // Codings the transport never asks for.
      {"deflate", Compress(text, IGZIP_ZLIB), "fault: flate: corrupt input"},
      {"br", "x", "fault: flate: corrupt input"},
      {"gzip;q=1", gzip, "fault: flate: corrupt input"},
      // As sent.
      {std::nullopt, "plain", "plain"},
      {"identity", "plain", "plain"},
      {"identity, gzip", "plain", "plain"},
      {"", "plain", "plain"},
  };
  for (const auto& c : cases) {
    for (size_t piece : {size_t{1}, size_t{7}, c.body.size()})
      EXPECT_EQ(Decoded(c.encoding, c.body, piece), c.result)
          << c.encoding.value_or("(none)") << " in pieces of " << piece;
  }
}

// gzip headers with the optional fields, read as zlib read them.
TEST(BodyDecoder, GzipHeadersAsZlibReadThem) {
  const std::string text = R"({"kind":"PodList","items":[]})";
  const std::string stream = Compress(text, IGZIP_GZIP_NO_HDR);  // deflate and the gzip trailer
  auto gzip = [&](uint8_t method, uint8_t flags, const std::string& fields, int crcOffset) {
    std::string header = std::string("\x1f\x8b") + char(method) + char(flags) + std::string(6, '\0') + fields;
    if (flags & 0x02) {
      uint32_t crc = crc32_gzip_refl(0, reinterpret_cast<const unsigned char*>(header.data()), header.size());
      crc += crcOffset;
      header += char(crc & 0xff);
      header += char((crc >> 8) & 0xff);
    }
    return header + stream;
  };
  struct Case {
    std::string body;
    std::string result;
  } cases[] = {
      {gzip(8, 0x04 | 0x08 | 0x10, std::string("\x03\0abc", 5) + std::string("name\0comment\0", 13), 0), text},
      {gzip(8, 0x02 | 0x08, std::string("n\0", 2), 0), text},
      {gzip(8, 0x02 | 0x08, std::string("n\0", 2), 1), "fault: gzip: invalid header"},
      {gzip(8, 0x20, "", 0), "fault: gzip: invalid header"},
      {gzip(7, 0x20, "", 0), "fault: flate: corrupt input"},
  };
  for (const auto& c : cases)
    for (size_t piece : {size_t{1}, size_t{3}, c.body.size()})
      EXPECT_EQ(Decoded("gzip", c.body, piece), c.result) << "pieces of " << piece;
}

TEST(BodyDecoder, StopsWhenTheReaderHasEnough) {
  const std::string text = ListText();
  kube::BodyDecoder decoder("gzip");
  size_t calls = 0;
  auto fault = decoder.Decode(Compress(text, IGZIP_GZIP), [&](std::string_view) { return ++calls < 2; });
  EXPECT_FALSE(fault);
  EXPECT_EQ(calls, 2u);
}

}  // namespace
