#pragma once
// API answers decoded into the typed views of objects.h. What does not decode throws
// support::Error worded as the client library words it: "couldn't get version/kind; json
// parse error: unexpected end of JSON input", Go's "json: cannot unmarshal ..." naming the
// field (with the object's namespace and name added), an answer of another kind.
#include <string>
#include <vector>

#include "kube/api/list_reading.h"

namespace kube {

// A list answer (kind "<Kind>List") decoded as it arrives (see ListReading). resource names
// the request in messages ("pods", "deployments.apps").
template <class T>
class ListReader : public ListReading {
 public:
  explicit ListReader(std::string resource);
  // After the last bytes: the items in the order sent, or support::Error with the first fault
  // of the answer (its syntax, its kind, then its items in order).
  std::vector<T> Finish();

 private:
  void* AddItem() override;
  void ClearItems() override;

  std::vector<T> items_;
};

// The items of a whole list answer, read as ListReader reads it.
template <class T>
std::vector<T> DecodeList(const std::string& body, const std::string& resource);

// The object of a get answer (kind "<Kind>").
template <class T>
T DecodeObject(const std::string& body, const std::string& resource);

}  // namespace kube
