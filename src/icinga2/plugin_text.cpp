/*
 * Replaces the pipe character byte by byte, which suits UTF-8 because that byte never occurs
 * inside a multibyte character.
 */
#include "icinga2/plugin_text.h"

namespace icinga2 {

std::string PluginText(std::string_view text) {
  constexpr std::string_view kBrokenBar = "\u00a6";
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '|')
      out += kBrokenBar;
    else
      out += c;
  }
  return out;
}

}  // namespace icinga2
