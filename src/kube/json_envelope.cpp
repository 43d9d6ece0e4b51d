/*
 * Picks a few top-level fields out of a JSON object without building a tree. Cursor steps over the
 * raw text and returns each value as a view into it; ReadEnvelope matches the keys, and
 * ForEachArrayElement hands out the elements of an array in order. The input must be valid JSON,
 * because the scanning relies on closed strings and brackets instead of checking for them. The
 * views hold only as long as the caller's text.
 */
#include "kube/json_envelope.h"

#include <cstdint>

namespace kube {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

class Cursor {
 public:
  explicit Cursor(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

  // Skips white space and shows the next character without consuming it; '\0' stands for the end
  // of the text.
  char Peek() {
    while (p_ < end_ && IsSpace(*p_)) ++p_;
    return p_ < end_ ? *p_ : '\0';
  }
  // Has no end check, so it may follow only a Peek that found a character.
  void Take() { ++p_; }

  // The raw text of the value at the cursor; the text is valid JSON, so only strings and
  // brackets need care.
  std::string_view Value() {
    Peek();
    const char* start = p_;
    if (*p_ == '"') {
      SkipString();
    } else if (*p_ == '{' || *p_ == '[') {
      // One counter serves both kinds of bracket, as valid JSON nests them properly.
      int depth = 0;
      do {
        char c = *p_;
        if (c == '"') {
          // Brackets inside strings must not count: in {"a":"]"} the quoted one is jumped over.
          // The continue goes to the loop's condition, where depth is still above zero.
          SkipString();
          continue;
        }
        if (c == '{' || c == '[') ++depth;
        if (c == '}' || c == ']') --depth;
        ++p_;
      } while (depth > 0);
    } else {
      while (p_ < end_ && !IsSpace(*p_) && *p_ != ',' && *p_ != '}' && *p_ != ']') ++p_;
    }
    return {start, static_cast<size_t>(p_ - start)};
  }

 private:
  void SkipString() {
    // Steps over the opening quote. The loop then takes a backslash together with the character
    // after it, so an escaped quote does not end the string.
    ++p_;
    while (*p_ != '"') p_ += *p_ == '\\' ? 2 : 1;
    ++p_;
  }

  const char* p_;
  const char* end_;
};

void AppendUtf8(std::string& out, uint32_t r) {
  if (r < 0x80) {
    out += static_cast<char>(r);
  } else if (r < 0x800) {
    out += static_cast<char>(0xC0 | (r >> 6));
    out += static_cast<char>(0x80 | (r & 0x3F));
  } else if (r < 0x10000) {
    // Three bytes carry 4, 6 and 6 bits: U+20AC becomes E2 82 AC.
    out += static_cast<char>(0xE0 | (r >> 12));
    out += static_cast<char>(0x80 | ((r >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (r & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (r >> 18));
    out += static_cast<char>(0x80 | ((r >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((r >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (r & 0x3F));
  }
}

uint32_t Hex4(std::string_view s) {
  uint32_t v = 0;
  for (char c : s.substr(0, 4)) {
    v <<= 4;
    if (c >= '0' && c <= '9') v |= static_cast<uint32_t>(c - '0');
    if (c >= 'a' && c <= 'f') v |= static_cast<uint32_t>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') v |= static_cast<uint32_t>(c - 'A' + 10);
  }
  return v;
}

// The text of a valid JSON string literal; a lone surrogate becomes U+FFFD as in Go.
std::string Unescape(std::string_view raw) {
  std::string out;
  // Drops the surrounding quotes, so raw must be at least two characters long.
  raw = raw.substr(1, raw.size() - 2);
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '\\') {
      out += raw[i];
      continue;
    }
    char e = raw[++i];
    switch (e) {
      case 'b': out += '\b'; break;
      case 'f': out += '\f'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'u': {
        uint32_t r = Hex4(raw.substr(i + 1));
        i += 4;
        if (r >= 0xD800 && r < 0xDC00) {
          // i is on the last hex digit of the first escape, so a second one fills i + 1 to i + 6.
          if (i + 6 < raw.size() && raw[i + 1] == '\\' && raw[i + 2] == 'u') {
            uint32_t low = Hex4(raw.substr(i + 3));
            if (low >= 0xDC00 && low < 0xE000) {
              r = 0x10000 + ((r - 0xD800) << 10) + (low - 0xDC00);
              i += 6;
            } else {
              // i stays put, so the second escape is decoded by itself in the next round.
              r = 0xFFFD;
            }
          } else {
            r = 0xFFFD;
          }
        } else if (r >= 0xDC00 && r < 0xE000) {
          r = 0xFFFD;
        }
        AppendUtf8(out, r);
        break;
      }
      default: out += e;  // \" \\ \/
    }
  }
  return out;
}

}  // namespace

// The first character decides, so raw must not start with white space. Anything unrecognised,
// empty text included, counts as "number".
std::string_view JsonTypeName(std::string_view raw) {
  switch (raw.empty() ? '\0' : raw[0]) {
    case '{': return "object";
    case '[': return "array";
    case '"': return "string";
    case 't':
    case 'f': return "bool";
    case 'n': return "null";
    default: return "number";
  }
}

Envelope ReadEnvelope(std::string_view json) {
  Envelope envelope;
  Cursor cursor(json);
  if (cursor.Peek() != '{') {
    envelope.topLevelType = JsonTypeName(cursor.Value());
    return envelope;
  }
  envelope.topLevelType = "object";
  cursor.Take();
  if (cursor.Peek() == '}') return envelope;
  while (true) {
    std::string key = Unescape(cursor.Value());
    cursor.Peek();
    cursor.Take();  // ':'
    std::string_view value = cursor.Value();
    bool isString = JsonTypeName(value) == "string";
    // A value of another type clears the field, so with duplicate keys the last one decides. kind
    // and apiVersion differ: a later value that is no string leaves the earlier text in place.
    auto readString = [&](std::optional<std::string>& out) { out = isString ? std::optional(Unescape(value)) : std::nullopt; };
    if (key == "kind" || key == "apiVersion") {
      auto& field = key == "kind" ? envelope.kind : envelope.apiVersion;
      if (isString) {
        field = Unescape(value);
      } else if (JsonTypeName(value) != "null" && !envelope.typeError) {
        // Only the first mismatch is recorded, and reading goes on. {"kind":5} gives "json: cannot
        // unmarshal number into Go struct field .kind of type string".
        envelope.typeError = "json: cannot unmarshal " + std::string(JsonTypeName(value)) + " into Go struct field ." +
                             key + " of type string";
      }
    } else if (key == "status") {
      readString(envelope.status);
    } else if (key == "message") {
      readString(envelope.message);
    } else if (key == "items") {
      envelope.items = value;
    }
    if (cursor.Peek() != ',') break;
    cursor.Take();
  }
  return envelope;
}

// The text must start with '[' after optional white space. fn gets each element raw, with strings
// still quoted and escaped, and is not called for an empty array.
void ForEachArrayElement(std::string_view array, const std::function<void(std::string_view)>& fn) {
  Cursor cursor(array);
  cursor.Peek();
  cursor.Take();  // '['
  if (cursor.Peek() == ']') return;
  while (true) {
    fn(cursor.Value());
    if (cursor.Peek() != ',') return;
    cursor.Take();
  }
}

}  // namespace kube
