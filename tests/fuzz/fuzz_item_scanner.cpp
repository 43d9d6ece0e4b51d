// The item scanner of streamed list answers: whatever the body and however the network cuts it
// into pieces, the scanner must find what it finds in the whole body at once, and what Go's
// scanner finds in it: the same syntax error, and the same elements of "items". The fast
// structural scan that cuts the elements must never let a fault through or move one.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "kube/http/item_scanner.h"
#include "support/json_syntax.h"

namespace {

// The elements of the last top-level member spelled "items" (none when it is no array), as
// Go's scanner over the whole body delimits them.
class Elements : public support::JsonObserver {
 public:
  explicit Elements(std::string_view body) : body_(body) {}
  std::vector<std::string> items;

 private:
  void ValueBegins(size_t depth, char first, uint64_t at) override {
    if (depth == 0) topLevel_ = first;
    if (depth == 1 && topLevel_ == '{') {
      bool named = key_ == "\"items\"";
      if (named) items.clear();
      collecting_ = named && first == '[';
    }
    if (depth == 2) start_ = at;
  }
  void ValueEnds(size_t depth, uint64_t end) override {
    if (depth == 1) collecting_ = false;
    if (depth == 2 && collecting_) items.emplace_back(body_.substr(start_, end - start_));
  }
  void KeyBegins(uint64_t at) override { keyStart_ = at; }
  void KeyEnds(uint64_t end) override { key_ = body_.substr(keyStart_, end - keyStart_); }

  std::string_view body_;
  char topLevel_ = '\0';
  uint64_t keyStart_ = 0;
  std::string_view key_;
  bool collecting_ = false;
  uint64_t start_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte chooses the piece size, the rest is the body.
  size_t pieceSize = 1 + data[0] % 64;
  std::string_view body = fuzz::Text(data + 1, size - 1);
  kube::ScannedList whole = kube::ScanList(body, 0);
  kube::ScannedList pieces = kube::ScanList(body, pieceSize);
  const kube::Envelope& a = whole.envelope;
  const kube::Envelope& b = pieces.envelope;
  if (whole.syntaxError != pieces.syntaxError || whole.items != pieces.items || a.topLevelType != b.topLevelType ||
      a.kind != b.kind || a.apiVersion != b.apiVersion || a.status != b.status || a.message != b.message ||
      a.typeError != b.typeError || a.itemsType != b.itemsType)
    std::abort();
  Elements elements(body);
  support::JsonScanner scanner(&elements, 2);
  scanner.Feed(body);
  auto goError = scanner.Finish();
  if (whole.syntaxError != goError) std::abort();
  // The reference knows the key only as spelled plainly.
  if (!goError && body.find('\\') == std::string_view::npos && elements.items != whole.items) std::abort();
  return 0;
}
