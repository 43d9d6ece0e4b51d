#pragma once
// The first record of a CSV text, read as Go's encoding/csv reads it: how a repeatable
// option of the usual Go parsers splits "a,b,\"c,d\"" into its values.
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace support {

// The fields of the first line (quoted fields may span lines, "" inside them is one quote),
// or the reader's message for a stray quote: `parse error on line 1, column 2: bare " in
// non-quoted field`. An empty text has no fields.
std::variant<std::vector<std::string>, std::string> ReadCsvRecord(std::string_view text);

}  // namespace support
