#include "kube/http/item_scanner.h"

#include <algorithm>

#include "kube/http/api_response.h"

namespace kube {

ItemScanner::ItemScanner(Handler* handler) : handler_(handler), scanner_(this, 2) {}

bool ItemScanner::Feed(std::string_view bytes) {
  piece_ = bytes;
  bool ok = scanner_.Feed(bytes);
  if (capture_ != Capture::None) CaptureUpTo(pieceStart_ + bytes.size());
  pieceStart_ += bytes.size();
  piece_ = {};
  return ok;
}

std::optional<std::string> ItemScanner::Finish() {
  auto error = scanner_.Finish();
  if (topLevel_ != '\0') envelope_.topLevelType = JsonTypeName(std::string_view(&topLevel_, 1));
  return error;
}

void ItemScanner::StartCapture(Capture capture, uint64_t at) {
  capture_ = capture;
  captureFrom_ = at;
  captured_.clear();
}

void ItemScanner::CaptureUpTo(uint64_t end) {
  captured_.append(piece_.substr(captureFrom_ - pieceStart_, end - captureFrom_));
  captureFrom_ = end;
}

void ItemScanner::KeyBegins(uint64_t at) { StartCapture(Capture::Key, at); }

void ItemScanner::KeyEnds(uint64_t end) {
  CaptureUpTo(end);
  capture_ = Capture::None;
  key_ = UnescapeJsonString(captured_);
}

void ItemScanner::ValueBegins(size_t depth, char first, uint64_t at) {
  if (depth == 0) {
    topLevel_ = first;
  } else if (depth == 1 && topLevel_ == '{') {
    memberFirst_ = first;
    if (key_ == "kind" || key_ == "apiVersion" || key_ == "status" || key_ == "message" || key_ == "reason") {
      StartCapture(Capture::Member, at);
    } else if (key_ == "items") {
      if (handler_ != nullptr) handler_->ItemsBegin();
      collecting_ = first == '[';
    }
  } else if (depth == 2 && collecting_) {
    StartCapture(Capture::Item, at);
  }
}

void ItemScanner::ValueEnds(size_t depth, uint64_t end) {
  if (depth == 1 && topLevel_ == '{') {
    collecting_ = false;
    if (capture_ == Capture::Member) {
      CaptureUpTo(end);
      capture_ = Capture::None;
      AddEnvelopeMember(key_, captured_, envelope_);
    } else {
      AddEnvelopeMember(key_, std::string_view(&memberFirst_, 1), envelope_);
    }
  } else if (depth == 2 && collecting_) {
    CaptureUpTo(end);
    capture_ = Capture::None;
    if (captured_.capacity() < captured_.size() + kBodyPadding) captured_.reserve(captured_.size() + kBodyPadding);
    if (handler_ != nullptr) handler_->Item(captured_);
  }
}

ScannedList ScanList(std::string_view body, size_t pieceSize) {
  struct Collector : ItemScanner::Handler {
    std::vector<std::string> items;
    void ItemsBegin() override { items.clear(); }
    void Item(std::string_view text) override { items.emplace_back(text); }
  } collector;
  ItemScanner scanner(&collector);
  if (pieceSize == 0) pieceSize = std::max<size_t>(body.size(), 1);
  for (size_t at = 0; at < body.size(); at += pieceSize) scanner.Feed(body.substr(at, pieceSize));
  ScannedList list;
  list.syntaxError = scanner.Finish();
  list.envelope = scanner.GetEnvelope();
  list.items = std::move(collector.items);
  return list;
}

std::optional<std::string> ReadEnvelope(std::string_view json, Envelope& envelope) {
  ItemScanner scanner;
  scanner.Feed(json);
  if (auto error = scanner.Finish()) return error;
  envelope = scanner.GetEnvelope();
  return std::nullopt;
}

}  // namespace kube
