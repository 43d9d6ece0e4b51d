#pragma once
// A list answer read as it arrives, whatever the kind of its items. ItemScanner cuts the items
// out; they are read in batches of about 16 KiB: each item checked with simdjson's DOM parser
// (with Go's scanner where the DOM parser refuses it) and read into its typed view. A long
// list's batches go to the thread of support::WorkQueue, which reads them while the next are
// cut; they come back in order as they are done, so only the typed items and the batches on
// their way are held. ListReader<T> (decode.h) is its typed face.
#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "kube/api/object_reader.h"
#include "kube/http/body_sink.h"
#include "kube/http/item_scanner.h"

namespace kube {

class ListReading : public BodySink, private ItemScanner::Handler {
 public:
  ~ListReading() override;
  void Write(std::string_view bytes) noexcept override;

 protected:
  // The typed views of one batch's items, in order.
  class Items {
   public:
    virtual ~Items() = default;
    virtual void Reserve(size_t count) = 0;
    // A new default value at the end, to read an item into.
    virtual void* Add() = 0;
  };

  // resource names the request in messages ("pods", "deployments.apps").
  ListReading(std::string resource, const ObjectKind& kind);

  // After the last bytes, once every batch has come back: throws support::Error with the
  // first fault of the answer (its syntax, its kind, then its items in order).
  void FinishReading();

 private:
  class Batch;
  virtual std::unique_ptr<Items> NewItems() const = 0;
  // The items of a batch that has come back, to follow those taken before.
  virtual void Take(Items& items) = 0;
  // The items taken so far are not the answer's: a later "items" member replaces them.
  virtual void ClearItems() = 0;

  void ItemsBegin() override;
  void Item(std::string_view text) override;
  void HandOverBatch() noexcept;
  // Takes the batches that have run back, in order; with all, every batch, running those the
  // thread has not begun.
  void TakeBack(bool all);

  std::string resource_;
  const ObjectKind& kind_;
  ItemScanner scanner_;
  size_t itemsMember_ = 0;                      // which "items" member the items cut are of
  size_t count_ = 0;                            // items cut of it
  size_t cutBytes_ = 0;                         // of all the batches handed over
  std::shared_ptr<Batch> open_;                 // items cut but not yet handed over
  std::deque<std::shared_ptr<Batch>> pending_;  // handed over, in order
  // What the batches taken back found.
  size_t takenMember_ = 0;                  // the "items" member of the items taken
  std::optional<std::string> syntaxError_;  // the first element Go's scanner rejects
  std::optional<std::string> itemError_;    // the first element of the items taken that did not decode
};

}  // namespace kube
