#pragma once
// Text as Go's fmt verbs write it (%q, %#q, %v of a list of texts), for messages that must read
// like those of the Go command-line tools operators know.
#include <string>
#include <string_view>
#include <vector>

namespace support {

// "text" with Go's escapes: \" \\ \n \t ..., \xNN for bytes that are not UTF-8, \uNNNN for
// characters that do not print.
std::string GoQuote(std::string_view text);
// 'c' as Go quotes a single character (a byte stands for the character of the same number).
std::string GoQuoteRune(char32_t rune);
// `text` when the text can stand between backquotes, else GoQuote(text).
std::string GoBackquote(std::string_view text);
// "[a b c]": a list of texts as %v prints it.
std::string GoList(const std::vector<std::string>& items);

}  // namespace support
