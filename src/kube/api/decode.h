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

// A list answer (kind "<Kind>List") decoded as it arrives: its items are cut out as soon as
// they are complete and checked and decoded in batches on the background thread of
// support::WorkQueue, so only the typed items and the batches on their way are held.
// resource names the request in messages ("pods", "deployments.apps").
template <class T>
class ListReader : public BodySink, private ItemScanner::Handler {
 public:
  explicit ListReader(std::string resource);
  ~ListReader() override;
  void Write(std::string_view bytes) noexcept override;
  void End() noexcept override;
  // After the last bytes: the items in the order sent, or support::Error with the first fault
  // of the answer (its syntax, its kind, then its items in order).
  std::vector<T> Finish();

 private:
  struct Batch;
  void ItemsBegin() override;
  void Item(std::string_view text) override;
  void HandOverBatch() noexcept;

  std::string resource_;
  ItemScanner scanner_;
  std::shared_ptr<Batch> open_;                  // items cut but not yet handed over
  std::vector<std::shared_ptr<Batch>> batches_;  // handed over, in order
  size_t itemsMember_ = 0;                       // which "items" member the items are of
  size_t count_ = 0;                             // items cut of it
};

// The items of a whole list answer, read as ListReader reads it.
template <class T>
std::vector<T> DecodeList(const std::string& body, const std::string& resource);

// The object of a get answer (kind "<Kind>").
template <class T>
T DecodeObject(const std::string& body, const std::string& resource);

}  // namespace kube
