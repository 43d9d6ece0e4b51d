#pragma once
// A small JSON writer with two-space indentation and HTML-safe escapes, producing the
// same bytes as an indented encoder of the Go standard library.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace support {

// Appends s as a quoted JSON string: <, > and & as \u003c \u003e \u0026, U+2028/U+2029
// escaped, other control characters as \u00XX, each invalid UTF-8 byte as \ufffd.
void AppendJsonString(std::string& out, std::string_view s);

class JsonWriter {
 public:
  JsonWriter& BeginObject();
  JsonWriter& EndObject();
  JsonWriter& BeginArray();
  JsonWriter& EndArray();
  JsonWriter& Key(std::string_view key);
  JsonWriter& String(std::string_view value);
  JsonWriter& Int(int64_t value);
  JsonWriter& Null();
  std::string Take() { return std::move(out_); }

 private:
  struct Level {
    bool empty = true;
  };
  void BeforeValue();
  void Close(char bracket);
  void Indent();

  std::string out_;
  std::vector<Level> levels_;
  bool afterKey_ = false;
};

}  // namespace support
