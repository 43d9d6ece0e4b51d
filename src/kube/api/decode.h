#pragma once
// API answers decoded into the typed views of objects.h. What does not decode throws
// support::Error worded as the client library words it: "couldn't get version/kind; json
// parse error: unexpected end of JSON input", Go's "json: cannot unmarshal ..." naming the
// field (with the object's namespace and name added), an answer of another kind.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kube/http/body_sink.h"
#include "kube/http/item_scanner.h"

namespace kube {

// A list answer (kind "<Kind>List") decoded as it arrives: each item is decoded as soon as it
// is complete, so only the typed items are held. resource names the request in messages
// ("pods", "deployments.apps").
template <class T>
class ListReader : public BodySink, private ItemScanner::Handler {
 public:
  explicit ListReader(std::string resource);
  ~ListReader() override;
  void Write(std::string_view bytes) noexcept override;
  // After the last bytes: the items in the order sent, or support::Error with the first fault
  // of the answer (its syntax, its kind, then its items in order).
  std::vector<T> Finish();

 private:
  struct Decoding;
  void ItemsBegin() override;
  void Item(std::string_view text) override;

  std::string resource_;
  ItemScanner scanner_;
  std::unique_ptr<Decoding> decoding_;
  std::vector<T> items_;
  std::optional<std::string> itemError_;  // the first item that did not decode
};

// The items of a whole list answer, read as ListReader reads it.
template <class T>
std::vector<T> DecodeList(const std::string& body, const std::string& resource);

// The object of a get answer (kind "<Kind>").
template <class T>
T DecodeObject(const std::string& body, const std::string& resource);

}  // namespace kube
