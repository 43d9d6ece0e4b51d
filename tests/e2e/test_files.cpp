/*
 * Reads and writes whole files as unchanged bytes and formats UTC times, with no state shared
 * between the functions.
 */
#include "test_files.h"

#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace e2e {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

std::string FormatUtc(int64_t unixSeconds, const char* format) {
  std::time_t t = unixSeconds;
  std::tm tm{};
  gmtime_r(&t, &tm);
  char text[64];
  // strftime returns 0 when the text does not fit, which gives an empty string.
  return std::string(text, std::strftime(text, sizeof text, format, &tm));
}

}  // namespace e2e
