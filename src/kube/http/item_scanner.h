#pragma once
// A list answer read as its bytes arrive: the envelope (kind, apiVersion, a Status's status
// and message, the type of "items") noted and its syntax checked as Go checks it, and each
// element of the top-level "items" array handed over as soon as its last byte is in. An
// object or array element is cut out by a fast structural scan and left for the handler to
// check (ItemSyntaxError says what Go's scanner finds in it); Go's scanner takes up again
// after it. Only the element being cut is held, never the whole answer.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kube/http/json_envelope.h"
#include "support/json_container_end.h"
#include "support/json_syntax.h"

namespace kube {

class ItemScanner : private support::JsonObserver {
 public:
  class Handler {
   public:
    virtual ~Handler() = default;
    // A member named "items" begins; it replaces the items of an earlier one.
    virtual void ItemsBegin() = 0;
    // One element, cut out whole but, when it is an object or array, not checked: the first
    // element in which ItemSyntaxError finds a fault ends the answer's syntax there, before
    // any fault Finish reports. kBodyPadding readable bytes follow it (for simdjson).
    virtual void Item(std::string_view text) = 0;
  };

  // Without a handler every byte goes through Go's scanner.
  explicit ItemScanner(Handler* handler = nullptr);

  // The next bytes of the answer; false once they are malformed outside the elements.
  bool Feed(std::string_view bytes);
  // After the last bytes: Go's syntax error text for the answer outside the elements handed
  // over (or in the one it ended in), or nothing; GetEnvelope() is then whole.
  std::optional<std::string> Finish();
  const Envelope& GetEnvelope() const { return envelope_; }

 private:
  enum class Capture : uint8_t { None, Key, Member, Item };

  void ValueBegins(size_t depth, char first, uint64_t at) override;
  void ValueEnds(size_t depth, uint64_t end) override;
  void KeyBegins(uint64_t at) override;
  void KeyEnds(uint64_t end) override;
  void StartCapture(Capture capture, uint64_t at);
  void CaptureUpTo(uint64_t end);
  // The bytes captured, up to end.
  std::string_view EndCapture(uint64_t end);

  Handler* handler_;
  support::JsonScanner scanner_;
  support::JsonContainerEnd containerEnd_;
  bool cutting_ = false;  // an element is being cut by the fast scan
  Envelope envelope_;
  char topLevel_ = '\0';
  std::string key_;          // of the current top-level member, unescaped
  char memberFirst_ = '\0';  // first byte of the current top-level member's value
  bool collecting_ = false;  // inside the "items" array
  // The bytes of a key, member or element being cut, which may span several pieces.
  Capture capture_ = Capture::None;
  uint64_t captureFrom_ = 0;
  std::string captured_;
  std::string_view piece_;
  uint64_t pieceStart_ = 0;
};

// Go's syntax error in an element that ItemScanner cut out, or nothing when it is well-formed.
std::optional<std::string> ItemSyntaxError(std::string_view item);

// What ItemScanner makes of body fed in pieces of pieceSize bytes (all at once when 0), each
// element checked with ItemSyntaxError.
struct ScannedList {
  std::optional<std::string> syntaxError;
  Envelope envelope;
  std::vector<std::string> items;  // the well-formed elements of the last "items" array
};
ScannedList ScanList(std::string_view body, size_t pieceSize);

// Fills envelope from json, or returns Go's syntax error text when json is malformed.
std::optional<std::string> ReadEnvelope(std::string_view json, Envelope& envelope);

}  // namespace kube
