#include "support/os_error.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>

#include "support/error.h"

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

std::string ReadWholeFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw Error(PathErrorText("open", path, errno));
  std::string data;
  char buffer[16384];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      data.append(buffer, static_cast<size_t>(n));
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      int err = errno;
      ::close(fd);
      throw Error(PathErrorText("read", path, err));
    }
  }
  ::close(fd);
  return data;
}

}  // namespace support
