/*
 * Formats doubles with a fixed number of decimals and can group the integer digits of that text.
 */
#include "support/number_format.h"

#include <cmath>

#include "support/printf.h"

namespace support {

std::string FormatFixed(double value, int decimals) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "+Inf" : "-Inf";
  return Sprintf("%.*f", decimals, value);
}

std::string FormatFixedGrouped(double value, int decimals) {
  std::string plain = FormatFixed(value, decimals);
  if (!std::isfinite(value)) return plain;
  size_t digitsBegin = plain[0] == '-' ? 1 : 0;
  size_t digitsEnd = plain.find('.');
  if (digitsEnd == std::string::npos) digitsEnd = plain.size();
  std::string grouped = plain.substr(0, digitsBegin);
  for (size_t i = digitsBegin; i < digitsEnd; ++i) {
    // A comma goes in where the integer digits left are a multiple of three: 1234567.5 has
    // digitsEnd 7, so at i = 1 and 4.
    if (i > digitsBegin && (digitsEnd - i) % 3 == 0) grouped += ',';
    grouped += plain[i];
  }
  grouped.append(plain, digitsEnd);
  return grouped;
}

}  // namespace support
