/*
 * Builds indented JSON in one string. Each key or value first goes through BeforeValue, which uses
 * the stack of open containers to decide on comma, newline and indentation. The order of calls is
 * not checked: each object member needs Key and then one value, and each Begin needs its End.
 */
#include "support/json_writer.h"

#include "support/utf8.h"

namespace support {

void AppendJsonString(std::string& out, std::string_view s) {
  static const char hex[] = "0123456789abcdef";
  out += '"';
  size_t i = 0;
  while (i < s.size()) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      switch (c) {
        case '"':
          out += "\\\"";
          break;
        case '\\':
          out += "\\\\";
          break;
        case '\n':
          out += "\\n";
          break;
        case '\r':
          out += "\\r";
          break;
        case '\t':
          out += "\\t";
          break;
        case '<':
        case '>':
        case '&':
          out += "\\u00";
          out += hex[c >> 4];
          out += hex[c & 0xf];
          break;
        default:
          if (c < 0x20) {
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 0xf];
          } else {
            out += static_cast<char>(c);
          }
      }
      ++i;
      continue;
    }
    Utf8Rune rune = DecodeUtf8(s.substr(i));
    // Size 0 means no rune could be decoded: one byte is replaced and the next is tried on its
    // own.
    if (rune.size == 0) {
      out += "\\ufffd";
      ++i;
      continue;
    }
    if (rune.codepoint == 0x2028 || rune.codepoint == 0x2029) {
      out += rune.codepoint == 0x2028 ? "\\u2028" : "\\u2029";
    } else {
      out.append(s.substr(i, rune.size));
    }
    i += rune.size;
  }
  out += '"';
}

void JsonWriter::Indent() {
  out_ += '\n';
  out_.append(levels_.size() * 2, ' ');
}

void JsonWriter::BeforeValue() {
  // The value follows its key on the same line; the comma and newline were written before the key.
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (levels_.empty()) return;
  if (!levels_.back().empty) out_ += ',';
  levels_.back().empty = false;
  Indent();
}

JsonWriter& JsonWriter::BeginObject() {
  BeforeValue();
  out_ += '{';
  levels_.push_back({});
  return *this;
}

JsonWriter& JsonWriter::BeginArray() {
  BeforeValue();
  out_ += '[';
  levels_.push_back({});
  return *this;
}

// Leaves the level before indenting, so the bracket lines up with the line that opened it; an
// empty container stays closed up as {} or []. At least one level must be open.
void JsonWriter::Close(char bracket) {
  bool wasEmpty = levels_.back().empty;
  levels_.pop_back();
  if (!wasEmpty) Indent();
  out_ += bracket;
}

JsonWriter& JsonWriter::EndObject() {
  Close('}');
  return *this;
}

JsonWriter& JsonWriter::EndArray() {
  Close(']');
  return *this;
}

JsonWriter& JsonWriter::Key(std::string_view key) {
  BeforeValue();
  AppendJsonString(out_, key);
  out_ += ": ";
  afterKey_ = true;
  return *this;
}

JsonWriter& JsonWriter::String(std::string_view value) {
  BeforeValue();
  AppendJsonString(out_, value);
  return *this;
}

JsonWriter& JsonWriter::Int(int64_t value) {
  BeforeValue();
  out_ += std::to_string(value);
  return *this;
}

JsonWriter& JsonWriter::Null() {
  BeforeValue();
  out_ += "null";
  return *this;
}

}  // namespace support
