#pragma once
// API answers decoded into the typed views of objects.h. What does not decode throws
// support::Error worded as the client library words it: "couldn't get version/kind; json
// parse error: unexpected end of JSON input", Go's "json: cannot unmarshal ..." naming the
// field (with the object's namespace and name added), an answer of another kind.
#include <string>
#include <vector>

namespace kube {

// The items of a list answer (kind "<Kind>List"), in the order sent. resource names the
// request in messages ("pods", "deployments.apps").
template <class T>
std::vector<T> DecodeList(const std::string& body, const std::string& resource);

// The object of a get answer (kind "<Kind>").
template <class T>
T DecodeObject(const std::string& body, const std::string& resource);

}  // namespace kube
