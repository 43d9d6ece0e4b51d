/*
 * Splits the first CSV record into its fields in one pass: each round of the outer loop reads one
 * quoted or unquoted field, then returns at a line break or the end, or steps over a comma.
 */
#include "support/csv_record.h"

#include "support/printf.h"

namespace support {
namespace {

std::string ParseErrorText(int line, size_t column, const char* what) {
  return Sprintf("parse error on line %d, column %zu: %s", line, column, what);
}

}  // namespace

std::variant<std::vector<std::string>, std::string> ReadCsvRecord(std::string_view text) {
  std::vector<std::string> fields;
  if (text.empty()) return fields;
  int line = 1;
  size_t lineStart = 0;
  size_t i = 0;
  while (true) {
    std::string field;
    if (i < text.size() && text[i] == '"') {
      ++i;
      while (true) {
        if (i >= text.size())
          return ParseErrorText(line, i - lineStart + 1, "extraneous or missing \" in quoted-field");
        if (text[i] == '"') {
          if (i + 1 < text.size() && text[i + 1] == '"') {
            field += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        if (text[i] == '\n') {
          ++line;
          lineStart = i + 1;
        }
        field += text[i++];
      }
      // After the closing quote only a comma, a line break or the end may follow. In `"a"b` i is 3
      // here, so the column reported is 3, that of the closing quote.
      if (i < text.size() && text[i] != ',' && text[i] != '\n' && !(text[i] == '\r' && i + 1 == text.size()) &&
          !(text[i] == '\r' && text[i + 1] == '\n'))
        return ParseErrorText(line, i - lineStart, "extraneous or missing \" in quoted-field");
    } else {
      while (i < text.size() && text[i] != ',' && text[i] != '\n') {
        if (text[i] == '"') return ParseErrorText(line, i - lineStart + 1, "bare \" in non-quoted field");
        field += text[i++];
      }
      // Only a CR right before the line break or the end is dropped; one elsewhere stays in the
      // field.
      if (!field.empty() && field.back() == '\r' && (i == text.size() || text[i] == '\n')) field.pop_back();
    }
    fields.push_back(std::move(field));
    if (i < text.size() && text[i] == '\r') ++i;
    if (i >= text.size() || text[i] == '\n') return fields;
    // A comma at the very end leads to one more round, so `a,` gives "a" and an empty field.
    ++i;  // the comma
  }
}

}  // namespace support
