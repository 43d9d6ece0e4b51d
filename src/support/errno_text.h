#pragma once
// System error numbers in the words the Go runtime uses for them, so that messages read
// the same as those of the Go tools operators know.
#include <string>

namespace support {

// "no such file or directory" for ENOENT; "errno N" for a number without a text.
std::string SystemErrorText(int errorNumber);

}  // namespace support
