#pragma once
// A list answer read as it arrives, whatever the kind of its items: ItemScanner cuts out each
// item as soon as its last byte is in, simdjson's DOM parser checks it whole (Go's scanner
// where the DOM parser refuses it) and it is read into its typed view at once. Only the typed
// items and the item being cut are held. ListReader<T> (decode.h) is its typed face.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "kube/api/object_reader.h"
#include "kube/http/body_sink.h"
#include "kube/http/item_scanner.h"

namespace kube {

class ListReading : public BodySink, private ItemScanner::Handler {
 public:
  void Write(std::string_view bytes) noexcept override;

 protected:
  // resource names the request in messages ("pods", "deployments.apps").
  ListReading(std::string resource, const ObjectKind& kind);

  // After the last bytes: throws support::Error with the first fault of the answer (its
  // syntax, its kind, then its items in order).
  void FinishReading();

 private:
  // A new default value at the end of the items, to read an item into.
  virtual void* AddItem() = 0;
  // The items so far are not the answer's: a later "items" member replaces them.
  virtual void ClearItems() = 0;

  void ItemsBegin() override;
  void Item(std::string_view text) override;

  std::string resource_;
  const ObjectKind& kind_;
  ItemScanner scanner_;
  size_t count_ = 0;                        // items of the current "items" member
  std::optional<std::string> syntaxError_;  // the first element Go's scanner rejects; none is read after it
  std::optional<std::string> itemError_;    // the first element of the current "items" that did not decode
};

}  // namespace kube
