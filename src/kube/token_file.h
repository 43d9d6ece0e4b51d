#pragma once
// What a token file yields as bearer token.
#include <string>

namespace kube {

// The content without surrounding white space. A file of blanks only keeps its raw
// content, as the Go client does; a header that cannot carry it fails the request.
std::string TokenFromFile(const std::string& content);

}  // namespace kube
