#pragma once
// Texts written into the documents tests make: scenarios (JSON) and Icinga 2 configuration.
#include <string>

namespace testing_files {

// text in double quotes, with '"' and '\' escaped: a string literal of JSON and of the
// Icinga 2 configuration language alike, for texts without control characters.
std::string Quoted(const std::string& text);

}  // namespace testing_files
