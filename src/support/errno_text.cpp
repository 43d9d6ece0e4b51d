#include "support/errno_text.h"

#include <cctype>
#include <cerrno>
#include <cstring>

#include "support/printf.h"

namespace support {

// Go's table holds the C library's texts with a lower-case first letter (unless the word
// is an abbreviation), ends at ERFKILL and keeps an older wording for ESTALE. The process
// never switches from the "C" locale, so strerror speaks English.
std::string SystemErrorText(int errorNumber) {
  if (errorNumber == ESTALE) return "stale NFS file handle";
  char buffer[128];
  const char* text = strerror_r(errorNumber, buffer, sizeof buffer);
  if (errorNumber < 1 || errorNumber > ERFKILL || std::strncmp(text, "Unknown error", 13) == 0)
    return Sprintf("errno %d", errorNumber);
  std::string out(text);
  if (out.size() > 1 && !std::isupper(static_cast<unsigned char>(out[1])))
    out[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(out[0])));
  return out;
}

}  // namespace support
