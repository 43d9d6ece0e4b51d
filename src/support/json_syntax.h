#pragma once
// JSON well-formedness as the Go standard library checks it, with its error texts; the same
// pass tells an observer where the top-level values begin and end, so that large answers are
// read only once.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace support {

// Empty when text is one well-formed JSON value; otherwise Go's syntax error text, e.g.
// "invalid character 'x' looking for beginning of value" or "unexpected end of JSON input".
std::optional<std::string> JsonSyntaxError(std::string_view text);

// What a JsonScanner tells about the top levels of a document. Offsets count bytes from the
// start of the document; depth is the number of containers around a value (0: the document).
class JsonObserver {
 public:
  virtual ~JsonObserver() = default;
  virtual void ValueBegins(size_t depth, char first, uint64_t at) = 0;
  virtual void ValueEnds(size_t depth, uint64_t end) = 0;
  // A key of the top-level object: its opening quote, and the offset after its closing quote.
  virtual void KeyBegins(uint64_t at) = 0;
  virtual void KeyEnds(uint64_t end) = 0;
};

// Go's error for a document that ends with text, where text begins a value that sits depth
// containers deep (they count towards the nesting limit): nothing when text is that value,
// whole and well-formed; else the fault inside it, or the one at the document's end.
std::optional<std::string> NestedValueSyntaxError(std::string_view text, size_t depth);

// JsonSyntaxError over bytes that arrive piecewise, telling observer about values down to
// observedDepth as they begin and end.
class JsonScanner {
 public:
  explicit JsonScanner(JsonObserver* observer = nullptr, size_t observedDepth = 0);
  ~JsonScanner();
  JsonScanner(const JsonScanner&) = delete;
  JsonScanner& operator=(const JsonScanner&) = delete;

  // Checks the next bytes; false once they are malformed (later bytes are then ignored).
  // Stops early after a value the observer hands over.
  bool Feed(std::string_view bytes);
  // After the last bytes: Go's error text, or nothing when they made one well-formed value.
  std::optional<std::string> Finish();
  // The bytes taken so far: all that was fed, unless Feed stopped at a hand-over.
  uint64_t Offset() const;

  // From the observer's ValueBegins of an object or array: Feed stops right after its first
  // byte, and another check takes the value over...
  void HandOver();
  // ...until it has found the value whole and well-formed, ending before offset end.
  void ResumeAfter(uint64_t end);

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace support
