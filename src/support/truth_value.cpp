/*
 * Compares the text with two fixed lists of spellings, without trimming or folding case, so "tRUE"
 * and " true" give nothing.
 */
#include "support/truth_value.h"

namespace support {

std::optional<bool> ParseTruthValue(std::string_view text) {
  for (std::string_view yes : {"1", "t", "T", "TRUE", "true", "True"})
    if (text == yes) return true;
  for (std::string_view no : {"0", "f", "F", "FALSE", "false", "False"})
    if (text == no) return false;
  return std::nullopt;
}

}  // namespace support
