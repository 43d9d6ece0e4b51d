#include "kube/api/list_reading.h"

#include <utility>
#include <vector>

#include "kube/api/envelope_check.h"
#include "kube/http/api_response.h"
#include "support/error.h"
#include "support/work_queue.h"

namespace kube {
namespace {

// Items are read in batches of about this many bytes.
constexpr size_t kBatchBytes = 16 * 1024;
// The batches of a list go to the background thread once the list has passed this size. Each
// hand-over may wake the thread, which costs more CPU than reading the batch here; only the
// batches of a long list, whose reading would go on after its last byte is in, are worth it.
constexpr size_t kThreadedListBytes = 1024 * 1024;
}  // namespace

// Consecutive items of one "items" member, checked and read together.
class ListReading::Batch : public support::WorkQueue::Task {
 public:
  Batch(const ObjectKind& kind, size_t itemsMember, size_t firstNumber, std::unique_ptr<Items> items)
      : kind_(kind), itemsMember_(itemsMember), firstNumber_(firstNumber), items_(std::move(items)) {
    text_.reserve(kBatchBytes + kBodyPadding);
  }

  void Add(std::string_view item) {
    spans_.emplace_back(text_.size(), item.size());
    text_.append(item);
    text_.append(kBodyPadding, ' ');
  }
  size_t Bytes() const { return text_.size(); }
  // Made on the thread that will take it back: the typed items' room too.
  void Close() { items_->Reserve(spans_.size()); }

  void Run() noexcept override {
    Read();
    // Only what was read is kept until the batch is taken back.
    std::string().swap(text_);
    std::vector<std::pair<size_t, size_t>>().swap(spans_);
  }

  size_t ItemsMember() const { return itemsMember_; }
  Items& TypedItems() { return *items_; }
  // What reading it found.
  std::optional<std::string> syntaxError;  // the first item Go's scanner rejects; none is read after it
  std::optional<std::string> itemError;    // the first item that did not decode; none is decoded after it

 private:
  void Read() {
    ObjectReader& reader = ObjectReader::OfThisThread();
    for (size_t i = 0; i < spans_.size(); ++i) {
      std::string_view raw(text_.data() + spans_[i].first, spans_[i].second);
      simdjson::dom::element root;
      bool whole = reader.ParseWhole(raw, root);
      if (!whole && (syntaxError = ItemSyntaxError(raw))) return;
      if (itemError) continue;
      try {
        reader.Read(raw, whole ? &root : nullptr, kind_, kind_.listKind, "items", firstNumber_ + i, items_->Add());
      } catch (const std::exception& e) {
        itemError = e.what();
      }
    }
  }

  const ObjectKind& kind_;
  size_t itemsMember_;
  size_t firstNumber_;  // of its first item, counting from 1 in its "items" member
  std::unique_ptr<Items> items_;
  std::string text_;                              // the items, each followed by kBodyPadding bytes
  std::vector<std::pair<size_t, size_t>> spans_;  // offset and length of each item in text_
};

ListReading::ListReading(std::string resource, const ObjectKind& kind)
    : resource_(std::move(resource)), kind_(kind), scanner_(this) {}

ListReading::~ListReading() = default;

void ListReading::Write(std::string_view bytes) noexcept { scanner_.Feed(bytes); }

void ListReading::ItemsBegin() {
  HandOverBatch();
  ++itemsMember_;
  count_ = 0;
}

void ListReading::Item(std::string_view text) {
  if (!open_) open_ = std::make_shared<Batch>(kind_, itemsMember_, count_ + 1, NewItems());
  open_->Add(text);
  ++count_;
  if (open_->Bytes() >= kBatchBytes) HandOverBatch();
}

void ListReading::HandOverBatch() noexcept {
  if (!open_) return;
  open_->Close();
  cutBytes_ += open_->Bytes();
  if (cutBytes_ > kThreadedListBytes)
    support::WorkQueue::Shared().Submit(open_, open_->Bytes());
  else
    support::WorkQueue::Shared().Await(open_);
  pending_.push_back(std::move(open_));
  TakeBack(false);
}

void ListReading::TakeBack(bool all) {
  support::WorkQueue& queue = support::WorkQueue::Shared();
  for (; !pending_.empty(); pending_.pop_front()) {
    Batch& batch = *pending_.front();
    if (all) {
      queue.Await(pending_.front());
    } else if (!queue.HasRun(pending_.front())) {
      return;
    }
    if (syntaxError_) continue;
    syntaxError_ = std::move(batch.syntaxError);
    if (batch.ItemsMember() != takenMember_) {
      takenMember_ = batch.ItemsMember();
      ClearItems();
      itemError_.reset();
    }
    if (itemError_) continue;
    itemError_ = std::move(batch.itemError);
    Take(batch.TypedItems());
  }
}

void ListReading::FinishReading() {
  auto syntaxError = scanner_.Finish();
  // The last items are read here, while the background thread finishes the others.
  if (open_) {
    open_->Close();
    pending_.push_back(std::move(open_));
  }
  TakeBack(true);
  if (takenMember_ != itemsMember_) {
    ClearItems();
    itemError_.reset();
  }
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
