#pragma once
// Shell-style name patterns as Go's path.Match reads them: `*` any run of characters, `?`
// one character, `[...]` one of a class (`[^...]` none of it, `a-z` ranges, `\` escapes),
// always against the whole name. Bytes, not runes: the names matched are DNS labels.
#include <optional>
#include <string_view>

namespace support {

// Whether name matches pattern; nothing for a malformed pattern (Go's "syntax error in pattern").
std::optional<bool> MatchShellPattern(std::string_view pattern, std::string_view name);

}  // namespace support
