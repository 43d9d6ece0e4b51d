/*
 * Decodes JSON string literals, names a value's type from its first byte, and folds top-level
 * members into an Envelope. AddEnvelopeMember finds the type first and unescapes only strings. The
 * text must already have passed a syntax check, since nothing here reports malformed input.
 */
#include "kube/http/json_envelope.h"

#include <cstdint>

#include "support/utf8.h"

namespace kube {
namespace {

// Reads up to four digits, highest first: "00e9" gives 0xE9. A character that is no hex digit
// counts as zero.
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

}  // namespace

// A lone surrogate becomes U+FFFD as in Go.
std::string UnescapeJsonString(std::string_view raw) {
  std::string out;
  // Both quotes must be present: size() - 2 is unsigned and would wrap on a shorter text.
  raw = raw.substr(1, raw.size() - 2);
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '\\') {
      out += raw[i];
      continue;
    }
    char e = raw[++i];
    switch (e) {
      case 'b':
        out += '\b';
        break;
      case 'f':
        out += '\f';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      case 'u': {
        uint32_t r = Hex4(raw.substr(i + 1));
        // Leaves i on the last hex digit; the loop's own step moves past it.
        i += 4;
        if (r >= 0xD800 && r < 0xDC00) {
          if (i + 6 < raw.size() && raw[i + 1] == '\\' && raw[i + 2] == 'u') {
            uint32_t low = Hex4(raw.substr(i + 3));
            if (low >= 0xDC00 && low < 0xE000) {
              r = 0x10000 + ((r - 0xD800) << 10) + (low - 0xDC00);
              i += 6;
            } else {
              // i stays before the second escape, which is then decoded on its own in the next
              // turn.
              r = 0xFFFD;
            }
          } else {
            r = 0xFFFD;
          }
        } else if (r >= 0xDC00 && r < 0xE000) {
          r = 0xFFFD;
        }
        support::AppendUtf8(out, r);
        break;
      }
      default:
        out += e;  // \" \\ \/
    }
  }
  return out;
}

std::string_view JsonTypeName(std::string_view raw) {
  switch (raw.empty() ? '\0' : raw[0]) {
    case '{':
      return "object";
    case '[':
      return "array";
    case '"':
      return "string";
    case 't':
    case 'f':
      return "bool";
    case 'n':
      return "null";
    default:
      return "number";
  }
}

// Repeated members overwrite earlier ones, with two differences: a null or wrongly typed kind or
// apiVersion keeps the earlier string, while a non-string status, message or reason clears it.
// Only the first type error is kept.
void AddEnvelopeMember(const std::string& key, std::string_view value, Envelope& envelope) {
  std::string_view type = JsonTypeName(value);
  auto readString = [&](std::optional<std::string>& out) {
    out = type == "string" ? std::optional(UnescapeJsonString(value)) : std::nullopt;
  };
  if (key == "kind" || key == "apiVersion") {
    if (type == "string") {
      (key == "kind" ? envelope.kind : envelope.apiVersion) = UnescapeJsonString(value);
    } else if (type != "null" && !envelope.typeError) {
      envelope.typeError =
          "json: cannot unmarshal " + std::string(type) + " into Go struct field ." + key + " of type string";
    }
  } else if (key == "status") {
    readString(envelope.status);
  } else if (key == "message") {
    readString(envelope.message);
  } else if (key == "reason") {
    readString(envelope.reason);
  } else if (key == "items") {
    envelope.itemsType = std::string(type);
  }
}

}  // namespace kube
