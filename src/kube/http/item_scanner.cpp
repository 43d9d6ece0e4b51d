/*
 * Splits a JSON answer fed in pieces into envelope members and list elements, with two scanners
 * taking turns. Feed drives the full scanner, whose callbacks record keys and top-level values.
 * When an object or array begins inside "items", ValueBegins hands over to the container scan, and
 * Feed returns to the full scanner after the closing byte. Offsets count from the start of the
 * whole answer; pieceStart_ turns them into positions in the current piece. Finish must come after
 * the last Feed.
 */
#include "kube/http/item_scanner.h"

#include <algorithm>
#include <utility>

#include "kube/http/api_response.h"

namespace kube {

ItemScanner::ItemScanner(Handler* handler) : handler_(handler), scanner_(this, 2) {}

bool ItemScanner::Feed(std::string_view bytes) {
  piece_ = bytes;
  const uint64_t end = pieceStart_ + bytes.size();
  bool ok = true;
  for (uint64_t at = pieceStart_; ok && at < end;) {
    std::string_view rest = bytes.substr(at - pieceStart_);
    if (!cutting_) {
      ok = scanner_.Feed(rest);
      at = scanner_.Offset();
      continue;
    }
    auto close = containerEnd_.Feed(rest);
    // No closing byte in this piece: cutting_ stays set, so the next Feed goes on with the
    // container scan.
    if (!close) break;
    at += *close;
    cutting_ = false;
    scanner_.ResumeAfter(at);
  }
  if (!ok) capture_ = Capture::None;
  // A capture still open runs into the next piece. Its bytes are copied now, as piece_ only views
  // the caller's buffer.
  if (capture_ != Capture::None) CaptureUpTo(end);
  pieceStart_ = end;
  piece_ = {};
  return ok;
}

std::optional<std::string> ItemScanner::Finish() {
  // An answer that ends inside an element cut by the fast scan ends as Go's scanner ends there.
  auto error = cutting_ ? ItemSyntaxError(captured_) : scanner_.Finish();
  if (topLevel_ != '\0') envelope_.topLevelType = JsonTypeName(std::string_view(&topLevel_, 1));
  return error;
}

void ItemScanner::StartCapture(Capture capture, uint64_t at) {
  capture_ = capture;
  captureFrom_ = at;
  captured_.clear();
}

void ItemScanner::CaptureUpTo(uint64_t end) {
  // With pieceStart_ 100, captureFrom_ 130 and end 150 this appends 20 bytes from position 30.
  // Moving captureFrom_ to end lets the next piece continue without a gap or repeat.
  captured_.append(piece_.substr(captureFrom_ - pieceStart_, end - captureFrom_));
  captureFrom_ = end;
}

// The view returned points into the current piece or into captured_, so it must be used before the
// next capture starts or the piece is released.
std::string_view ItemScanner::EndCapture(uint64_t end) {
  Capture capture = std::exchange(capture_, Capture::None);
  // Begun in this piece: nothing is copied, unless an element's padding would not be there.
  bool padded = capture != Capture::Item || end + kBodyPadding <= pieceStart_ + piece_.size();
  if (captured_.empty() && padded) return piece_.substr(captureFrom_ - pieceStart_, end - captureFrom_);
  CaptureUpTo(end);
  // Enlarges the allocation, not the size, so the padding lies behind the element without becoming
  // part of it.
  if (capture == Capture::Item) captured_.reserve(captured_.size() + kBodyPadding);
  return captured_;
}

void ItemScanner::KeyBegins(uint64_t at) { StartCapture(Capture::Key, at); }

void ItemScanner::KeyEnds(uint64_t end) { key_ = UnescapeJsonString(EndCapture(end)); }

void ItemScanner::ValueBegins(size_t depth, char first, uint64_t at) {
  if (depth == 0) {
    topLevel_ = first;
  } else if (depth == 1 && topLevel_ == '{') {
    // Members that are not captured, "items" among them, are later typed from this byte alone.
    memberFirst_ = first;
    if (key_ == "kind" || key_ == "apiVersion" || key_ == "status" || key_ == "message" || key_ == "reason") {
      StartCapture(Capture::Member, at);
    } else if (key_ == "items") {
      if (handler_ != nullptr) handler_->ItemsBegin();
      // An "items" that is not an array still reaches ItemsBegin, but none of its contents are
      // collected.
      collecting_ = first == '[';
    }
  } else if (depth == 2 && collecting_) {
    StartCapture(Capture::Item, at);
    // Strings, numbers and other scalars stay with the full scanner, as do all elements when there
    // is no handler.
    if (handler_ != nullptr && (first == '{' || first == '[')) {
      scanner_.HandOver();
      containerEnd_.Start();
      cutting_ = true;
    }
  }
}

void ItemScanner::ValueEnds(size_t depth, uint64_t end) {
  if (depth == 1 && topLevel_ == '{') {
    collecting_ = false;
    if (capture_ == Capture::Member) {
      AddEnvelopeMember(key_, EndCapture(end), envelope_);
    } else {
      AddEnvelopeMember(key_, std::string_view(&memberFirst_, 1), envelope_);
    }
  } else if (depth == 2 && collecting_) {
    std::string_view item = EndCapture(end);
    if (handler_ != nullptr) handler_->Item(item);
  }
}

std::optional<std::string> ItemSyntaxError(std::string_view item) {
  // Inside the top-level object and its "items" array.
  return support::NestedValueSyntaxError(item, 2);
}

ScannedList ScanList(std::string_view body, size_t pieceSize) {
  struct Collector : ItemScanner::Handler {
    std::vector<std::string> items;
    std::optional<std::string> itemError;
    void ItemsBegin() override {
      if (!itemError) items.clear();
    }
    void Item(std::string_view text) override {
      if (itemError) return;
      itemError = ItemSyntaxError(text);
      if (!itemError) items.emplace_back(text);
    }
  } collector;
  ItemScanner scanner(&collector);
  if (pieceSize == 0) pieceSize = std::max<size_t>(body.size(), 1);
  for (size_t at = 0; at < body.size(); at += pieceSize) scanner.Feed(body.substr(at, pieceSize));
  ScannedList list;
  auto error = scanner.Finish();
  // A faulty element was handed over before the outer scan could go past it, so its error comes
  // first.
  list.syntaxError = collector.itemError ? collector.itemError : error;
  list.envelope = scanner.GetEnvelope();
  list.items = std::move(collector.items);
  return list;
}

std::optional<std::string> ReadEnvelope(std::string_view json, Envelope& envelope) {
  ItemScanner scanner;
  scanner.Feed(json);
  // On an error the caller's envelope is left untouched.
  if (auto error = scanner.Finish()) return error;
  envelope = scanner.GetEnvelope();
  return std::nullopt;
}

}  // namespace kube
