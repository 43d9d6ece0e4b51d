/*
 * Runs a byte-at-a-time state machine over JSON text and reports the first error, or nothing when
 * the text is one complete value. JsonSyntaxError makes a fresh Scanner for each call; Check feeds
 * bytes to Step, which moves state_ or hands the byte to a helper. stack_ holds one entry per open
 * object or array, and EndValue reads its top to decide what a colon, comma or closing bracket
 * means. endTop_ records that the outermost value is complete. Check resets none of these fields,
 * so a Scanner serves one text only.
 */
#include "kube/json_syntax.h"

#include <cstdint>
#include <vector>

#include "support/go_quote.h"

namespace kube {
namespace {

// The states of Go's scanner (encoding/json/scanner.go), one per step function.
enum class State : uint8_t {
  // InStringEscU to InStringEscU123 must stay consecutive and in this order: Step reaches the next
  // one by adding 1 to the number.
  BeginValueOrEmpty, BeginValue, BeginStringOrEmpty, BeginString, EndValue, EndTop,
  InString, InStringEsc, InStringEscU, InStringEscU1, InStringEscU12, InStringEscU123,
  Neg, One, Zero, Dot, Dot0, E, ESign, E0,
  T, Tr, Tru, F, Fa, Fal, Fals, N, Nu, Nul, Error,
};

// What the innermost open bracket is waiting for. An object's entry flips from ObjectKey to
// ObjectValue at the colon and back at the comma.
enum class Container : uint8_t { ObjectKey, ObjectValue, ArrayValue };

// The 10000th open bracket is accepted; the 10001st fails in Push.
constexpr size_t kMaxNestingDepth = 10000;

// Only the four blanks JSON allows. std::isspace would also let vertical tab and form feed
// through.
bool IsSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool IsHex(unsigned char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

class Scanner {
 public:
  std::optional<std::string> Check(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
      // Skips the bulk of a string without a Step per byte. A quote, backslash or control byte
      // ends the run and goes through Step, which alone changes state or fails. Bytes from 0x80 up
      // pass unexamined, so UTF-8 is not validated here.
      if (state_ == State::InString) p = SkipPlainStringBytes(p, end);
      // The run may have consumed the rest of the text, and the next line would then read past its
      // end.
      if (p == end) break;
      Step(*p++);
      if (error_) return error_;
    }
    return AtEnd();
  }

 private:
  // Bytes that leave a string literal's state unchanged, taken in one run.
  static const unsigned char* SkipPlainStringBytes(const unsigned char* p, const unsigned char* end) {
    while (p < end && *p != '"' && *p != '\\' && *p >= 0x20) ++p;
    return p;
  }

  // Go feeds one blank at the end, which completes a top-level number or names the
  // literal that stopped short.
  std::optional<std::string> AtEnd() {
    // Already true after a closing outermost bracket. A top-level string, number or literal gets
    // here with it still false, because such a value is completed by the byte after it.
    if (endTop_) return std::nullopt;
    Step(' ');
    if (error_) return error_;
    if (endTop_) return std::nullopt;
    // Reached when the blank was harmless but something is still open: empty text, "[1" or an
    // unclosed string.
    return "unexpected end of JSON input";
  }

  // Check returns as soon as error_ is set, so the first failure is the one reported.
  void Fail(unsigned char c, const char* context) {
    state_ = State::Error;
    error_ = "invalid character " + support::GoQuoteRune(c) + " " + context;
  }

  void Push(unsigned char c, Container container, State next) {
    if (stack_.size() >= kMaxNestingDepth) return Fail(c, "exceeded max depth");
    stack_.push_back(container);
    state_ = next;
  }

  // The outermost bracket completes the document at once; an inner one is itself a finished value
  // of the container around it, hence EndValue.
  void Pop() {
    stack_.pop_back();
    if (stack_.empty()) {
      state_ = State::EndTop;
      endTop_ = true;
    } else {
      state_ = State::EndValue;
    }
  }

  void BeginValue(unsigned char c) {
    if (IsSpace(c)) return;
    switch (c) {
      case '{': return Push(c, Container::ObjectKey, State::BeginStringOrEmpty);
      case '[': return Push(c, Container::ArrayValue, State::BeginValueOrEmpty);
      case '"': state_ = State::InString; return;
      case '-': state_ = State::Neg; return;
      // Zero is kept apart from One so that no digit may follow it: in "01" the '1' goes on to
      // EndValue and fails as "after top-level value".
      case '0': state_ = State::Zero; return;
      case 't': state_ = State::T; return;
      case 'f': state_ = State::F; return;
      case 'n': state_ = State::N; return;
    }
    if (c >= '1' && c <= '9') {
      state_ = State::One;
      return;
    }
    Fail(c, "looking for beginning of value");
  }

  // Accepts no '}', so the one in {"a":1,} is an error. The empty object is handled earlier, in
  // BeginStringOrEmpty.
  void BeginString(unsigned char c) {
    if (IsSpace(c)) return;
    if (c == '"') {
      state_ = State::InString;
      return;
    }
    Fail(c, "looking for beginning of object key string");
  }

  // Takes the byte after a value. A number has no closing mark, so the byte that ends it is also
  // the one to interpret here: in "[12,3]" the ',' arrives in state One and leads to BeginValue.
  void EndValue(unsigned char c) {
    if (stack_.empty()) {
      state_ = State::EndTop;
      endTop_ = true;
      return EndTop(c);
    }
    // Set before the blank check because the state may still be a number's. Otherwise "[1 2]"
    // would be read on as 12.
    state_ = State::EndValue;
    if (IsSpace(c)) return;
    // A reference, so the assignments below change the stack entry in place. Pop removes that
    // entry, so top must not be used after it.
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
        if (c == '}') return Pop();
        return Fail(c, "after object key:value pair");
      case Container::ArrayValue:
        if (c == ',') {
          state_ = State::BeginValue;
          return;
        }
        if (c == ']') return Pop();
        return Fail(c, "after array element");
    }
  }

  void EndTop(unsigned char c) {
    if (!IsSpace(c)) Fail(c, "after top-level value");
  }

  void Literal(unsigned char c, char expected, State next, const char* context) {
    if (c == static_cast<unsigned char>(expected)) {
      state_ = next;
      return;
    }
    Fail(c, context);
  }

  void Step(unsigned char c) {
    switch (state_) {
      case State::BeginValueOrEmpty:
        if (IsSpace(c)) return;
        // An empty array ends as if an element had just finished: the ArrayValue entry is on top
        // and EndValue pops it.
        if (c == ']') return EndValue(c);
        return BeginValue(c);
      case State::BeginValue: return BeginValue(c);
      case State::BeginStringOrEmpty:
        if (IsSpace(c)) return;
        if (c == '}') {
          // EndValue accepts '}' only in an ObjectValue entry, so the entry for "{}" is switched
          // first.
          stack_.back() = Container::ObjectValue;
          return EndValue(c);
        }
        return BeginString(c);
      case State::BeginString: return BeginString(c);
      case State::EndValue: return EndValue(c);
      case State::EndTop: return EndTop(c);
      case State::InString:
        if (c == '"') {
          // Keys and values share the string states; the stack entry later tells whether ':' or
          // ',' may follow.
          state_ = State::EndValue;
        } else if (c == '\\') {
          state_ = State::InStringEsc;
        } else if (c < 0x20) {
          Fail(c, "in string literal");
        }
        return;
      case State::InStringEsc:
        switch (c) {
          case 'b': case 'f': case 'n': case 'r': case 't': case '\\': case '/': case '"':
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
        // Counts four hex digits by state: U, U1, U12, U123, then back to InString.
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
        // More digits keep the state; anything else is treated as after a zero, where a point, an
        // exponent or the end may follow.
        if (IsDigit(c)) return;
        [[fallthrough]];
      case State::Zero:
        if (c == '.') {
          state_ = State::Dot;
        } else if (c == 'e' || c == 'E') {
          state_ = State::E;
        } else {
          EndValue(c);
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
        return EndValue(c);
      case State::E:
        // At most one sign: ESign accepts digits only, and "1e" or "1e+" without a digit fails.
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
        return EndValue(c);
      case State::T: return Literal(c, 'r', State::Tr, "in literal true (expecting 'r')");
      case State::Tr: return Literal(c, 'u', State::Tru, "in literal true (expecting 'u')");
      case State::Tru: return Literal(c, 'e', State::EndValue, "in literal true (expecting 'e')");
      case State::F: return Literal(c, 'a', State::Fa, "in literal false (expecting 'a')");
      case State::Fa: return Literal(c, 'l', State::Fal, "in literal false (expecting 'l')");
      case State::Fal: return Literal(c, 's', State::Fals, "in literal false (expecting 's')");
      case State::Fals: return Literal(c, 'e', State::EndValue, "in literal false (expecting 'e')");
      case State::N: return Literal(c, 'u', State::Nu, "in literal null (expecting 'u')");
      case State::Nu: return Literal(c, 'l', State::Nul, "in literal null (expecting 'l')");
      case State::Nul: return Literal(c, 'l', State::EndValue, "in literal null (expecting 'l')");
      case State::Error: return;
    }
  }

  State state_ = State::BeginValue;
  std::vector<Container> stack_;
  bool endTop_ = false;
  std::optional<std::string> error_;
};

}  // namespace

std::optional<std::string> JsonSyntaxError(std::string_view text) { return Scanner().Check(text); }

}  // namespace kube
