/*
 * Formats into a stack buffer first, and a second time into a string of the exact size when that
 * was too small.
 */
#include "support/printf.h"

#include <cstdarg>
#include <cstdio>

namespace support {
namespace {

__attribute__((format(printf, 1, 0))) std::string Vsprintf(const char* format, va_list args) {
  va_list copy;
  // The first pass uses up the copy, leaving args unread for the second.
  va_copy(copy, args);
  char small[256];
  int needed = std::vsnprintf(small, sizeof small, format, copy);
  va_end(copy);
  if (needed < 0) return {};
  // needed leaves out the terminating NUL, so 255 characters fit and 256 do not.
  if (static_cast<size_t>(needed) < sizeof small) return std::string(small, static_cast<size_t>(needed));
  std::string out(static_cast<size_t>(needed), '\0');
  std::vsnprintf(out.data(), out.size() + 1, format, args);
  return out;
}

}  // namespace

std::string Sprintf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string out = Vsprintf(format, args);
  va_end(args);
  return out;
}

}  // namespace support
