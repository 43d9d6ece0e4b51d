#include "support/os_error.h"

#include <cctype>
#include <cerrno>
#include <cstring>

namespace support {

// Go's table holds the C library's texts with a lower-case first letter (unless the word
// is an abbreviation), ends at ERFKILL and keeps an older wording for ESTALE. The process
// never leaves the "C" locale, so strerror speaks English.
std::string ErrnoText(int err) {
  if (err == ESTALE) return "stale NFS file handle";
  char buffer[128];
  const char* text = strerror_r(err, buffer, sizeof buffer);
  if (err < 1 || err > ERFKILL || std::strncmp(text, "Unknown error", 13) == 0) return "errno " + std::to_string(err);
  std::string out(text);
  if (out.size() > 1 && !std::isupper(static_cast<unsigned char>(out[1])))
    out[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(out[0])));
  return out;
}

std::string PathErrorText(std::string_view op, std::string_view path, int err) {
  std::string text(op);
  text += ' ';
  text += path;
  text += ": ";
  text += ErrnoText(err);
  return text;
}

}  // namespace support
