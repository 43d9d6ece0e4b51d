// The item scanner of streamed list answers: whatever the body and however the network cuts it
// into pieces, the scanner must find what it finds in the whole body at once, and what Go's
// scanner finds in it: the same syntax error, and the same elements of "items". The fast
// structural scan that cuts the elements must never let a fault through or move one.
#include <cstdint>
#include <cstdlib>

#include "fuzz_input.h"
#include "kube/http/item_scanner.h"
#include "support/json_syntax.h"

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
  support::JsonOutline outline;
  auto goError = support::OutlineJson(body, "\"items\"", outline);
  if (whole.syntaxError != goError) std::abort();
  // The outline knows the key only as spelled plainly.
  if (!goError && body.find('\\') == std::string_view::npos &&
      std::vector<std::string>(outline.elements.begin(), outline.elements.end()) != whole.items)
    std::abort();
  return 0;
}
