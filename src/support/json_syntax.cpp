#include "support/json_syntax.h"

#include <vector>

#include "support/go_quote.h"
#include "support/printf.h"

namespace support {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHex(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

enum class Container { ObjectKey, ObjectValue, Array };

// A port of the Go scanner's state machine, reduced to what well-formedness needs.
class Scanner {
 public:
  std::optional<std::string> Check(std::string_view text) {
    state_ = &Scanner::BeginValue;
    for (char c : text) {
      (this->*state_)(c);
      if (error_) return error_;
    }
    if (!endTop_) {
      (this->*state_)(' ');
      if (error_) return error_;
      if (!endTop_) return "unexpected end of JSON input";
    }
    return std::nullopt;
  }

 private:
  using State = void (Scanner::*)(char);

  void Fail(char c, const char* context) {
    error_ = "invalid character " + GoQuoteRune(static_cast<unsigned char>(c)) + " " + context;
  }

  void BeginValueOrEmpty(char c) {
    if (IsSpace(c)) return;
    if (c == ']') return EndValue(c);
    BeginValue(c);
  }

  void BeginValue(char c) {
    if (IsSpace(c)) return;
    switch (c) {
      case '{':
        stack_.push_back(Container::ObjectKey);
        state_ = &Scanner::BeginStringOrEmpty;
        return;
      case '[':
        stack_.push_back(Container::Array);
        state_ = &Scanner::BeginValueOrEmpty;
        return;
      case '"':
        state_ = &Scanner::InString;
        return;
      case '-':
        state_ = &Scanner::Neg;
        return;
      case '0':
        state_ = &Scanner::Zero;
        return;
      case 't':
        literal_ = "true";
        break;
      case 'f':
        literal_ = "false";
        break;
      case 'n':
        literal_ = "null";
        break;
      default:
        if (c >= '1' && c <= '9') {
          state_ = &Scanner::Digits;
          return;
        }
        return Fail(c, "looking for beginning of value");
    }
    literalPos_ = 1;
    state_ = &Scanner::Literal;
  }

  void BeginStringOrEmpty(char c) {
    if (IsSpace(c)) return;
    if (c == '}') {
      stack_.back() = Container::ObjectValue;
      return EndValue(c);
    }
    BeginString(c);
  }

  void BeginString(char c) {
    if (IsSpace(c)) return;
    if (c == '"') {
      state_ = &Scanner::InString;
      return;
    }
    Fail(c, "looking for beginning of object key string");
  }

  void EndValue(char c) {
    if (stack_.empty()) {
      endTop_ = true;
      state_ = &Scanner::EndTop;
      return EndTop(c);
    }
    if (IsSpace(c)) {
      state_ = &Scanner::EndValue;
      return;
    }
    switch (stack_.back()) {
      case Container::ObjectKey:
        if (c == ':') {
          stack_.back() = Container::ObjectValue;
          state_ = &Scanner::BeginValue;
          return;
        }
        return Fail(c, "after object key");
      case Container::ObjectValue:
        if (c == ',') {
          stack_.back() = Container::ObjectKey;
          state_ = &Scanner::BeginString;
          return;
        }
        if (c == '}') return Pop();
        return Fail(c, "after object key:value pair");
      case Container::Array:
        if (c == ',') {
          state_ = &Scanner::BeginValue;
          return;
        }
        if (c == ']') return Pop();
        return Fail(c, "after array element");
    }
  }

  void Pop() {
    stack_.pop_back();
    if (stack_.empty()) {
      endTop_ = true;
      state_ = &Scanner::EndTop;
    } else {
      state_ = &Scanner::EndValue;
    }
  }

  void EndTop(char c) {
    if (!IsSpace(c)) Fail(c, "after top-level value");
  }

  void InString(char c) {
    if (c == '"') {
      state_ = &Scanner::EndValue;
    } else if (c == '\\') {
      state_ = &Scanner::InStringEscape;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      Fail(c, "in string literal");
    }
  }

  void InStringEscape(char c) {
    switch (c) {
      case 'b':
      case 'f':
      case 'n':
      case 'r':
      case 't':
      case '\\':
      case '/':
      case '"':
        state_ = &Scanner::InString;
        return;
      case 'u':
        hexLeft_ = 4;
        state_ = &Scanner::InStringHex;
        return;
      default:
        Fail(c, "in string escape code");
    }
  }

  void InStringHex(char c) {
    if (!IsHex(c)) return Fail(c, "in \\u hexadecimal character escape");
    if (--hexLeft_ == 0) state_ = &Scanner::InString;
  }

  void Neg(char c) {
    if (c == '0') {
      state_ = &Scanner::Zero;
    } else if (c >= '1' && c <= '9') {
      state_ = &Scanner::Digits;
    } else {
      Fail(c, "in numeric literal");
    }
  }

  void Digits(char c) {
    if (IsDigit(c)) return;
    Zero(c);
  }

  void Zero(char c) {
    if (c == '.') {
      state_ = &Scanner::Dot;
    } else if (c == 'e' || c == 'E') {
      state_ = &Scanner::Exponent;
    } else {
      EndValue(c);
    }
  }

  void Dot(char c) {
    if (!IsDigit(c)) return Fail(c, "after decimal point in numeric literal");
    state_ = &Scanner::Fraction;
  }

  void Fraction(char c) {
    if (IsDigit(c)) return;
    if (c == 'e' || c == 'E') {
      state_ = &Scanner::Exponent;
      return;
    }
    EndValue(c);
  }

  void Exponent(char c) {
    if (c == '+' || c == '-') {
      state_ = &Scanner::ExponentSign;
      return;
    }
    ExponentSign(c);
  }

  void ExponentSign(char c) {
    if (!IsDigit(c)) return Fail(c, "in exponent of numeric literal");
    state_ = &Scanner::ExponentDigits;
  }

  void ExponentDigits(char c) {
    if (IsDigit(c)) return;
    EndValue(c);
  }

  void Literal(char c) {
    if (c != literal_[literalPos_]) {
      error_ = Sprintf("invalid character %s in literal %s (expecting '%c')",
                       GoQuoteRune(static_cast<unsigned char>(c)).c_str(), literal_, literal_[literalPos_]);
      return;
    }
    if (literal_[++literalPos_] == '\0') state_ = &Scanner::EndValue;
  }

  State state_ = nullptr;
  std::vector<Container> stack_;
  bool endTop_ = false;
  const char* literal_ = "";
  size_t literalPos_ = 0;
  int hexLeft_ = 0;
  std::optional<std::string> error_;
};

}  // namespace

std::optional<std::string> JsonSyntaxError(std::string_view text) { return Scanner().Check(text); }

}  // namespace support
