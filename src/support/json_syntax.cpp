/*
 * Checks JSON with a state machine, so the input may be cut anywhere between two calls. Feed skips
 * plain string bytes in bulk and drives Step with the others; Step moves state_ on, while a stack
 * of open containers decides what may follow a finished value. An optional observer hears of
 * values and top-level keys as they begin and end. The first fault fixes the error text and stops
 * the scan. Finish must follow the last bytes, because only what comes next shows that a number is
 * over. JsonScanner wraps this for piecewise input; the two free functions run it over one text.
 */
#include "support/json_syntax.h"

#include <cstdint>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "support/go_quote.h"

namespace support {
namespace {

// The states of Go's scanner (encoding/json/scanner.go), one per step function.
enum class State : uint8_t {
  BeginValueOrEmpty,
  BeginValue,
  BeginStringOrEmpty,
  BeginString,
  EndValue,
  EndTop,
  InString,
  InStringEsc,
  // Step moves through these four by adding 1, so they must stay adjacent and in this order.
  InStringEscU,
  InStringEscU1,
  InStringEscU12,
  InStringEscU123,
  Neg,
  One,
  Zero,
  Dot,
  Dot0,
  E,
  ESign,
  E0,
  T,
  Tr,
  Tru,
  F,
  Fa,
  Fal,
  Fals,
  N,
  Nu,
  Nul,
  Error,
};

// What the innermost open container is waiting for. An object starts at ObjectKey, turns to
// ObjectValue at ':' and back at ','; an array keeps ArrayValue throughout.
enum class Container : uint8_t { ObjectKey, ObjectValue, ArrayValue };

// With 10000 containers open, the next '{' or '[' fails; the ones set by Enclose count too.
constexpr size_t kMaxNestingDepth = 10000;

bool IsSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool IsHex(unsigned char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The index of the first byte at or after i that ends or escapes a string or is a control.
size_t SkipPlainStringBytes(std::string_view text, size_t i) {
  const auto* data = reinterpret_cast<const unsigned char*>(text.data());
  size_t n = text.size();
#if defined(__SSE2__)
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i lastControl = _mm_set1_epi8(0x1F);
  for (; i + 16 <= n; i += 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
    // SSE2 has no unsigned less-than for bytes, but min(v, 0x1F) equals v exactly for 0x00 to
    // 0x1F. Bytes from 0x80 up therefore count as plain.
    __m128i special = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)),
                                   _mm_cmpeq_epi8(_mm_min_epu8(v, lastControl), v));
    // Bit k of the mask belongs to byte i + k, so the lowest set bit is the first special byte.
    if (int mask = _mm_movemask_epi8(special))
      return i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
  }
#endif
  while (i < n && data[i] != '"' && data[i] != '\\' && data[i] >= 0x20) ++i;
  return i;
}

// Go's scanner (encoding/json/scanner.go) over bytes fed piecewise.
class GoScanner {
 public:
  GoScanner(JsonObserver* observer, size_t observedDepth) : observer_(observer), observedDepth_(observedDepth) {}

  // The value to come sits inside depth arrays.
  void Enclose(size_t depth) { stack_.assign(depth, Container::ArrayValue); }

  // Positions given to Step are base_ + i, so offsets run on across pieces. After a fault the loop
  // no longer runs and the result stays false.
  bool Feed(std::string_view bytes) {
    size_t n = bytes.size();
    for (size_t i = 0; i < n && state_ != State::Error; ++i) {
      unsigned char c = static_cast<unsigned char>(bytes[i]);
      if (state_ == State::InString) {
        i = SkipPlainStringBytes(bytes, i);
        if (i == n) break;
        c = static_cast<unsigned char>(bytes[i]);
        // Most strings end without an escape: the common step, taken here.
        if (c == '"') {
          EndString(base_ + i);
          continue;
        }
      }
      Step(c, base_ + i);
      // The observer may have called HandOver inside Step. By now Push has finished, so the
      // container is on the stack and base_ can move just past its opening bracket. The rest of
      // bytes stays unread, and the caller learns from Offset where to go on.
      if (handedOver_) {
        base_ += i + 1;
        return true;
      }
    }
    base_ += n;
    return !error_;
  }

  uint64_t Offset() const { return base_; }
  void HandOver() { handedOver_ = true; }

  // Closes the handed-over container as if its last byte had just been scanned. For {"a":1} at
  // offset 0, Feed stops with Offset 1; ResumeAfter(7) pops the object, reports its end as 7 and
  // goes on from there.
  void ResumeAfter(uint64_t end) {
    handedOver_ = false;
    Pop(end - 1);
    base_ = end;
  }

  std::optional<std::string> Finish() {
    if (error_) return error_;
    // Go feeds one blank at the end, which completes a top-level number or names the
    // literal that stopped short.
    if (endTop_) return std::nullopt;
    // An open string swallows the blank, so neither test below holds and the input counts as cut
    // short.
    Step(' ', base_);
    if (error_) return error_;
    if (endTop_) return std::nullopt;
    return "unexpected end of JSON input";
  }

  // Finish for a value enclosed depth deep: it must have ended.
  std::optional<std::string> FinishNested(size_t depth) {
    if (error_) return error_;
    Step(' ', base_);
    if (error_) return error_;
    // The blank has ended a number by now, so the state alone is not enough: with depth 1, "[1"
    // leaves two containers open and fails, while "[1]" leaves one and passes.
    if (stack_.size() == depth && state_ == State::EndValue) return std::nullopt;
    return "unexpected end of JSON input";
  }

 private:
  void Fail(unsigned char c, const char* context) {
    state_ = State::Error;
    error_ = "invalid character " + GoQuoteRune(c) + " " + context;
  }

  // Called before the push, as ValueEnds is called after the pop, so both report the same depth
  // for a container.
  void ValueBegins(unsigned char first, uint64_t at) {
    if (observer_ != nullptr && stack_.size() <= observedDepth_)
      observer_->ValueBegins(stack_.size(), static_cast<char>(first), at);
  }

  void ValueEnds(uint64_t end) {
    if (observer_ != nullptr && stack_.size() <= observedDepth_) observer_->ValueEnds(stack_.size(), end);
  }

  void Push(unsigned char c, uint64_t at, Container container, State next) {
    if (stack_.size() >= kMaxNestingDepth) return Fail(c, "exceeded max depth");
    ValueBegins(c, at);
    stack_.push_back(container);
    state_ = next;
  }

  // The stack must not be empty. at is the closing bracket, so the reported end is at + 1.
  void Pop(uint64_t at) {
    stack_.pop_back();
    ValueEnds(at + 1);
    if (stack_.empty()) {
      state_ = State::EndTop;
      endTop_ = true;
    } else {
      state_ = State::EndValue;
    }
  }

  void Begin(unsigned char c, State next, uint64_t at) {
    ValueBegins(c, at);
    state_ = next;
  }

  void BeginValue(unsigned char c, uint64_t at) {
    if (IsSpace(c)) return;
    switch (c) {
      case '{':
        return Push(c, at, Container::ObjectKey, State::BeginStringOrEmpty);
      case '[':
        return Push(c, at, Container::ArrayValue, State::BeginValueOrEmpty);
      case '"':
        stringIsKey_ = false;
        return Begin(c, State::InString, at);
      case '-':
        return Begin(c, State::Neg, at);
      case '0':
        return Begin(c, State::Zero, at);
      case 't':
        return Begin(c, State::T, at);
      case 'f':
        return Begin(c, State::F, at);
      case 'n':
        return Begin(c, State::N, at);
    }
    if (c >= '1' && c <= '9') return Begin(c, State::One, at);
    Fail(c, "looking for beginning of value");
  }

  void BeginString(unsigned char c, uint64_t at) {
    if (IsSpace(c)) return;
    if (c == '"') {
      stringIsKey_ = true;
      // Size 1 means the outermost object; its keys are reported whatever observedDepth_ is.
      if (observer_ != nullptr && stack_.size() == 1) observer_->KeyBegins(at);
      state_ = State::InString;
      return;
    }
    Fail(c, "looking for beginning of object key string");
  }

  // Keys and values both end in EndValue; the container on top then tells whether ':' or a
  // separator must follow.
  void EndString(uint64_t at) {
    state_ = State::EndValue;
    if (!stringIsKey_) return ValueEnds(at + 1);
    if (observer_ != nullptr && stack_.size() == 1) observer_->KeyEnds(at + 1);
  }

  void EndValue(unsigned char c, uint64_t at) {
    // A top-level string, number or literal comes here with an empty stack; a container ends
    // through Pop, which sets EndTop itself.
    if (stack_.empty()) {
      state_ = State::EndTop;
      endTop_ = true;
      return EndTop(c);
    }
    state_ = State::EndValue;
    if (IsSpace(c)) return;
    Container& top = stack_.back();
    switch (top) {
      case Container::ObjectKey:
        if (c == ':') {
          top = Container::ObjectValue;
          state_ = State::BeginValue;
          return;
        }
        return Fail(c, "after object key");
      case Container::ObjectValue:
        if (c == ',') {
          top = Container::ObjectKey;
          state_ = State::BeginString;
          return;
        }
        if (c == '}') return Pop(at);
        return Fail(c, "after object key:value pair");
      case Container::ArrayValue:
        if (c == ',') {
          state_ = State::BeginValue;
          return;
        }
        if (c == ']') return Pop(at);
        return Fail(c, "after array element");
    }
  }

  void EndTop(unsigned char c) {
    if (!IsSpace(c)) Fail(c, "after top-level value");
  }

  // A number ends at the first byte that cannot continue it.
  void EndNumber(unsigned char c, uint64_t at) {
    // The number ends before c, which still has to be handled as the byte that follows. In "[12]"
    // the ']' at 3 reports end 3 at depth 1, then closes the array with end 4 at depth 0.
    ValueEnds(at);
    EndValue(c, at);
  }

  void Literal(unsigned char c, uint64_t at, char expected, State next, const char* context) {
    if (c != static_cast<unsigned char>(expected)) return Fail(c, context);
    state_ = next;
    if (next == State::EndValue) ValueEnds(at + 1);
  }

  void Step(unsigned char c, uint64_t at) {
    switch (state_) {
      case State::BeginValueOrEmpty:
        if (IsSpace(c)) return;
        if (c == ']') return EndValue(c, at);
        return BeginValue(c, at);
      case State::BeginValue:
        return BeginValue(c, at);
      case State::BeginStringOrEmpty:
        if (IsSpace(c)) return;
        if (c == '}') {
          // An empty object still waits for a key, and EndValue takes '}' only from ObjectValue.
          stack_.back() = Container::ObjectValue;
          return EndValue(c, at);
        }
        return BeginString(c, at);
      case State::BeginString:
        return BeginString(c, at);
      case State::EndValue:
        return EndValue(c, at);
      case State::EndTop:
        return EndTop(c);
      // Feed deals with plain bytes and closing quotes itself, so what arrives here is a
      // backslash, a control or the blank from Finish.
      case State::InString:
        if (c == '"') return EndString(at);
        if (c == '\\') {
          state_ = State::InStringEsc;
          return;
        }
        if (c < 0x20) Fail(c, "in string literal");
        return;
      case State::InStringEsc:
        switch (c) {
          case 'b':
          case 'f':
          case 'n':
          case 'r':
          case 't':
          case '\\':
          case '/':
          case '"':
            state_ = State::InString;
            return;
          case 'u':
            state_ = State::InStringEscU;
            return;
        }
        return Fail(c, "in string escape code");
      case State::InStringEscU:
      case State::InStringEscU1:
      case State::InStringEscU12:
      case State::InStringEscU123:
        if (!IsHex(c)) return Fail(c, "in \\u hexadecimal character escape");
        state_ = state_ == State::InStringEscU123 ? State::InString : static_cast<State>(static_cast<int>(state_) + 1);
        return;
      case State::Neg:
        if (c == '0') {
          state_ = State::Zero;
        } else if (c >= '1' && c <= '9') {
          state_ = State::One;
        } else {
          Fail(c, "in numeric literal");
        }
        return;
      case State::One:
        if (IsDigit(c)) return;
        [[fallthrough]];
      // No digit is taken after a leading 0: "01" ends the number at offset 1, and the '1' then
      // fails "after top-level value".
      case State::Zero:
        if (c == '.') {
          state_ = State::Dot;
        } else if (c == 'e' || c == 'E') {
          state_ = State::E;
        } else {
          EndNumber(c, at);
        }
        return;
      case State::Dot:
        if (IsDigit(c)) {
          state_ = State::Dot0;
          return;
        }
        return Fail(c, "after decimal point in numeric literal");
      case State::Dot0:
        if (IsDigit(c)) return;
        if (c == 'e' || c == 'E') {
          state_ = State::E;
          return;
        }
        return EndNumber(c, at);
      case State::E:
        if (c == '+' || c == '-') {
          state_ = State::ESign;
          return;
        }
        [[fallthrough]];
      case State::ESign:
        if (IsDigit(c)) {
          state_ = State::E0;
          return;
        }
        return Fail(c, "in exponent of numeric literal");
      case State::E0:
        if (IsDigit(c)) return;
        return EndNumber(c, at);
      case State::T:
        return Literal(c, at, 'r', State::Tr, "in literal true (expecting 'r')");
      case State::Tr:
        return Literal(c, at, 'u', State::Tru, "in literal true (expecting 'u')");
      case State::Tru:
        return Literal(c, at, 'e', State::EndValue, "in literal true (expecting 'e')");
      case State::F:
        return Literal(c, at, 'a', State::Fa, "in literal false (expecting 'a')");
      case State::Fa:
        return Literal(c, at, 'l', State::Fal, "in literal false (expecting 'l')");
      case State::Fal:
        return Literal(c, at, 's', State::Fals, "in literal false (expecting 's')");
      case State::Fals:
        return Literal(c, at, 'e', State::EndValue, "in literal false (expecting 'e')");
      case State::N:
        return Literal(c, at, 'u', State::Nu, "in literal null (expecting 'u')");
      case State::Nu:
        return Literal(c, at, 'l', State::Nul, "in literal null (expecting 'l')");
      case State::Nul:
        return Literal(c, at, 'l', State::EndValue, "in literal null (expecting 'l')");
      case State::Error:
        return;
    }
  }

  // Null when nobody listens; not freed here, so it must outlive the scanner's use of it.
  JsonObserver* observer_;
  size_t observedDepth_;
  uint64_t base_ = 0;  // offset of the bytes being fed
  State state_ = State::BeginValue;
  std::vector<Container> stack_;
  // Set once the top-level value is complete, and kept even when a stray byte then fails; Finish
  // therefore looks at error_ first.
  bool endTop_ = false;
  std::optional<std::string> error_;
  bool stringIsKey_ = false;
  // Cleared only by ResumeAfter. Feed must not run before that, as it would stop again after its
  // next step.
  bool handedOver_ = false;
};

}  // namespace

class JsonScanner::Impl : public GoScanner {
  using GoScanner::GoScanner;
};

JsonScanner::JsonScanner(JsonObserver* observer, size_t observedDepth)
    : impl_(std::make_unique<Impl>(observer, observedDepth)) {}
// Defined here because unique_ptr needs the complete Impl to delete it.
JsonScanner::~JsonScanner() = default;
bool JsonScanner::Feed(std::string_view bytes) { return impl_->Feed(bytes); }
std::optional<std::string> JsonScanner::Finish() { return impl_->Finish(); }
uint64_t JsonScanner::Offset() const { return impl_->Offset(); }
void JsonScanner::HandOver() { impl_->HandOver(); }
void JsonScanner::ResumeAfter(uint64_t end) { impl_->ResumeAfter(end); }

std::optional<std::string> NestedValueSyntaxError(std::string_view text, size_t depth) {
  GoScanner scanner(nullptr, 0);
  scanner.Enclose(depth);
  scanner.Feed(text);
  return scanner.FinishNested(depth);
}

std::optional<std::string> JsonSyntaxError(std::string_view text) {
  JsonScanner scanner;
  scanner.Feed(text);
  return scanner.Finish();
}

}  // namespace support
