#pragma once
// What a token file yields as bearer token.
#include <optional>
#include <string>

namespace support {
class FileSystem;
}

namespace kube {

// A token file's trimmed content; none when the file cannot be read or holds only blanks,
// so that the token known before stays in use.
std::optional<std::string> ReadTokenFile(const std::string& path, const support::FileSystem& files);

// The content without surrounding white space. A file of blanks only keeps its raw
// content, as the Go client does; a header that cannot carry it fails the request.
std::string TokenFromFile(const std::string& content);

}  // namespace kube
