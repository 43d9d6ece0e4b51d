/*
 * Puts a backslash before each quote or backslash: a"b becomes "a\"b".
 */
#include "quoted.h"

namespace testing_files {

std::string Quoted(const std::string& text) {
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

}  // namespace testing_files
