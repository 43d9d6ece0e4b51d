/*
 * Turns a list answer into typed items while its bytes arrive, holding every fault back until
 * FinishReading. Write feeds the scanner, which calls back into ItemsBegin and Item. FinishReading
 * must come after the last byte, and throws the fault that ranks first.
 */
#include "kube/api/list_reading.h"

#include <utility>

#include "kube/api/envelope_check.h"
#include "support/error.h"

namespace kube {

ListReading::ListReading(std::string resource, const ObjectKind& kind)
    : resource_(std::move(resource)), kind_(kind), scanner_(this) {}

void ListReading::Write(std::string_view bytes) noexcept { scanner_.Feed(bytes); }

void ListReading::ItemsBegin() {
  ClearItems();
  // syntaxError_ is kept, since a malformed element spoils the whole answer even when a later list
  // replaces this one.
  itemError_.reset();
  count_ = 0;
}

void ListReading::Item(std::string_view text) {
  size_t number = ++count_;
  if (syntaxError_) return;
  ObjectReader& reader = ObjectReader::OfThisThread();
  simdjson::dom::element root;
  bool whole = reader.ParseWhole(text, root);
  // If the DOM parser refuses the text but ItemSyntaxError finds no fault, the item is still read,
  // on demand and without a root.
  if (!whole && (syntaxError_ = ItemSyntaxError(text))) return;
  // Later items are still parsed above, because a syntax error outranks a decoding error.
  if (itemError_) return;
  try {
    reader.Read(text, whole ? &root : nullptr, kind_, kind_.listKind, "items", number, AddItem());
  } catch (const std::exception& e) {
    // Kept for FinishReading, because Write is noexcept and a throw would end the program.
    itemError_ = e.what();
  }
}

void ListReading::FinishReading() {
  auto syntaxError = scanner_.Finish();
  // The first element Go's scanner rejects comes before anything after it.
  if (syntaxError_) syntaxError = syntaxError_;
  const Envelope& envelope = scanner_.GetEnvelope();
  CheckEnvelope(syntaxError, envelope, kind_.listKind, resource_);
  if (!envelope.itemsType || *envelope.itemsType == "null") return ClearItems();
  if (*envelope.itemsType != "array")
    throw support::Error("json: cannot unmarshal " + *envelope.itemsType + " into Go struct field " + kind_.listKind +
                         ".items of type []" + kind_.goType);
  if (itemError_) throw support::Error(*itemError_);
}

}  // namespace kube
