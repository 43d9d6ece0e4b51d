#include "kube/api/decode.h"

#include <simdjson.h>

#include "kube/api/decode_storage_networking.h"
#include "kube/api/decode_velero.h"
#include "kube/api/decode_workloads.h"
#include "kube/config/version_kind.h"
#include "kube/http/api_response.h"
#include "kube/http/json_envelope.h"
#include "support/error.h"
#include "support/work_queue.h"

namespace kube {

static_assert(kBodyPadding == simdjson::SIMDJSON_PADDING);

namespace {

// The text with the room simdjson reads past its end, which its owner has reserved.
simdjson::padded_string_view Padded(std::string_view text) {
  return simdjson::padded_string_view(text.data(), text.size(), text.size() + kBodyPadding);
}

// The document's syntax and kind, checked before anything is decoded.
void CheckEnvelope(const std::optional<std::string>& syntaxError, const Envelope& envelope,
                   const std::string& expectedKind, const std::string& resource) {
  if (syntaxError) throw support::Error(kVersionKindError + *syntaxError);
  if (envelope.topLevelType == "null")
    throw support::Error("the server answered null where a " + expectedKind + " was expected (get " + resource + ")");
  if (envelope.topLevelType != "object")
    throw support::Error(std::string(kVersionKindError) + "json: cannot unmarshal " + envelope.topLevelType +
                         " into Go value of type " + kVersionKindGoType);
  if (envelope.typeError) throw support::Error(kVersionKindError + *envelope.typeError);
  if (!envelope.kind || envelope.kind->empty() || *envelope.kind == expectedKind) return;
  bool failureStatus = *envelope.kind == "Status" && (!envelope.apiVersion || *envelope.apiVersion == "v1") &&
                       envelope.status && !envelope.status->empty() && *envelope.status != "Success";
  if (failureStatus && envelope.message && !envelope.message->empty()) throw support::Error(*envelope.message);
  throw support::Error("the server answered with kind \"" + *envelope.kind + "\" where \"" + expectedKind +
                       "\" was expected (get " + resource + ")");
}

// An element larger than this is checked by Go's scanner and read on demand: the DOM parser's
// buffers grow to about sixteen times the largest element it has read, and stay.
constexpr size_t kLargestDomObject = 64 * 1024;
// Items are handed to the background thread in batches of about this many bytes.
constexpr size_t kBatchBytes = 64 * 1024;

// Reads one object after another, each parser keeping buffers that fit the largest object:
// simdjson's DOM parser, which checks an object whole and reads it fast, and its on-demand
// parser, which reads only the fields the checks want, as Go's decoder reads them, where the
// DOM cannot stand in for it (a number's text, and what Go accepts and the DOM parser does
// not: invalid UTF-8, lone surrogates, very deep nesting, numbers beyond 64 bits).
class ObjectReader {
 public:
  // Whether the DOM parser takes raw (followed by kBodyPadding readable bytes) as one
  // well-formed value; root is then that value until the next call.
  bool ParseWhole(std::string_view raw, simdjson::dom::element& root) {
    return raw.size() <= kLargestDomObject && dom_.parse(raw.data(), raw.size(), false).get(root) == simdjson::SUCCESS;
  }

  // raw is followed by kBodyPadding readable bytes; root, when given, is raw parsed whole.
  // itemNumber counts from 1 in a list, 0 for an object read alone; it names the object in
  // messages when the object has no name.
  template <class T>
  T Read(std::string_view raw, const simdjson::dom::element* root, const char* holder, std::string_view pathName,
         size_t itemNumber) {
    using Decoder = ObjectDecoder<T>;
    if (JsonTypeName(raw) == "null") return T{};
    if (JsonTypeName(raw) != "object") {
      throw support::Error("json: cannot unmarshal " + std::string(JsonTypeName(raw)) + " into Go struct field " +
                           holder + "." + std::string(pathName) + " of type " + Decoder::kGoType);
    }
    if (root != nullptr) {
      DecodeErrors errors;
      JsonField field(*root, nullptr, pathName, errors);
      T out = Decode<T>(field, errors, holder, itemNumber);
      if (!errors.TextNeeded()) return out;
    }
    simdjson::ondemand::document document;
    simdjson::ondemand::value value;
    auto error = onDemand_.iterate(Padded(raw)).get(document);
    if (!error) error = document.get_value().get(value);
    if (error) throw support::Error(std::string("couldn't decode the answer: ") + simdjson::error_message(error));
    DecodeErrors errors;
    JsonField field(value, nullptr, pathName, errors);
    return Decode<T>(field, errors, holder, itemNumber);
  }

 private:
  // Throws the first error unless the object is to be read again on demand.
  template <class T>
  static T Decode(JsonField& root, const DecodeErrors& errors, const char* holder, size_t itemNumber) {
    using Decoder = ObjectDecoder<T>;
    T out{};
    ObjectName id;
    Decoder::Decode(root, {holder, Decoder::kGoType}, out, id);
    if (errors.First() && !errors.TextNeeded())
      throw support::Error(*errors.First() + Describe(Decoder::kKind, id, holder, itemNumber));
    return out;
  }

  static std::string Describe(const char* kind, const ObjectName& id, const char* holder, size_t itemNumber) {
    if (!id.name.empty())
      return std::string(" (") + kind + " \"" + (id.ns.empty() ? "" : id.ns + "/") + id.name + "\")";
    if (itemNumber == 0) return std::string(" (the ") + kind + ")";
    return " (item " + std::to_string(itemNumber) + " of the " + holder + ")";
  }

  simdjson::dom::parser dom_;
  simdjson::ondemand::parser onDemand_;
};

// Each thread's reader.
ObjectReader& ThreadReader() {
  thread_local ObjectReader reader;
  return reader;
}

template <class T>
const std::string& ListKind() {
  static const std::string kind = std::string(ObjectDecoder<T>::kKind) + "List";
  return kind;
}

}  // namespace

// Consecutive items of one "items" member, each followed by kBodyPadding bytes, checked and
// decoded together.
template <class T>
struct ListReader<T>::Batch : support::WorkQueue::Task {
  size_t itemsMember = 0;
  size_t firstNumber = 0;  // of its first item, counting from 1 in its "items" member
  std::string text;
  std::vector<std::pair<size_t, size_t>> spans;  // offset and length of each item in text
  // What running it found.
  std::vector<T> items;
  std::optional<std::string> syntaxError;  // the first item Go's scanner rejects; none is read after it
  std::optional<std::string> itemError;    // the first item that did not decode; none is decoded after it

  void Run() noexcept override {
    ObjectReader& reader = ThreadReader();
    const char* listKind = ListKind<T>().c_str();
    for (size_t i = 0; i < spans.size(); ++i) {
      std::string_view raw(text.data() + spans[i].first, spans[i].second);
      simdjson::dom::element root;
      bool whole = reader.ParseWhole(raw, root);
      if (!whole && (syntaxError = ItemSyntaxError(raw))) return;
      if (itemError) continue;
      try {
        items.push_back(reader.template Read<T>(raw, whole ? &root : nullptr, listKind, "items", firstNumber + i));
      } catch (const std::exception& e) {
        itemError = e.what();
      }
    }
  }
};

template <class T>
ListReader<T>::ListReader(std::string resource) : resource_(std::move(resource)), scanner_(this) {}

template <class T>
ListReader<T>::~ListReader() = default;

template <class T>
void ListReader<T>::Write(std::string_view bytes) noexcept {
  scanner_.Feed(bytes);
}

template <class T>
void ListReader<T>::End() noexcept {
  HandOverBatch();
}

template <class T>
void ListReader<T>::HandOverBatch() noexcept {
  if (!open_) return;
  support::WorkQueue::Shared().Submit(open_, open_->text.size());
  batches_.push_back(std::move(open_));
}

template <class T>
void ListReader<T>::ItemsBegin() {
  HandOverBatch();
  ++itemsMember_;
  count_ = 0;
}

template <class T>
void ListReader<T>::Item(std::string_view text) {
  if (!open_) {
    open_ = std::make_shared<Batch>();
    open_->itemsMember = itemsMember_;
    open_->firstNumber = count_ + 1;
    open_->text.reserve(kBatchBytes + text.size() + kBodyPadding);
  }
  open_->spans.emplace_back(open_->text.size(), text.size());
  open_->text.append(text);
  open_->text.append(kBodyPadding, ' ');
  ++count_;
  if (open_->text.size() >= kBatchBytes) HandOverBatch();
}

template <class T>
std::vector<T> ListReader<T>::Finish() {
  using Decoder = ObjectDecoder<T>;
  const std::string& listKind = ListKind<T>();
  auto syntaxError = scanner_.Finish();
  // The last items are read here, while the background thread finishes the others.
  if (open_) batches_.push_back(std::move(open_));
  for (const auto& batch : batches_) support::WorkQueue::Shared().Await(batch);
  for (const auto& batch : batches_) {
    if (batch->syntaxError) {
      syntaxError = batch->syntaxError;
      break;
    }
  }
  const Envelope& envelope = scanner_.GetEnvelope();
  CheckEnvelope(syntaxError, envelope, listKind, resource_);
  if (!envelope.itemsType || *envelope.itemsType == "null") return {};
  if (*envelope.itemsType != "array")
    throw support::Error("json: cannot unmarshal " + *envelope.itemsType + " into Go struct field " + listKind +
                         ".items of type []" + Decoder::kGoType);
  size_t count = 0;
  for (const auto& batch : batches_) {
    if (batch->itemsMember != itemsMember_) continue;
    if (batch->itemError) throw support::Error(*batch->itemError);
    count += batch->items.size();
  }
  std::vector<T> items;
  items.reserve(count);
  for (const auto& batch : batches_) {
    if (batch->itemsMember != itemsMember_) continue;
    std::move(batch->items.begin(), batch->items.end(), std::back_inserter(items));
  }
  return items;
}

template <class T>
std::vector<T> DecodeList(const std::string& body, const std::string& resource) {
  ListReader<T> reader(resource);
  reader.Write(body);
  return reader.Finish();
}

template <class T>
T DecodeObject(const std::string& body, const std::string& resource) {
  using Decoder = ObjectDecoder<T>;
  Envelope envelope;
  auto syntaxError = ReadEnvelope(body, envelope);
  CheckEnvelope(syntaxError, envelope, Decoder::kKind, resource);
  std::string padded;
  padded.reserve(body.size() + kBodyPadding);
  padded = body;
  return ThreadReader().Read<T>(padded, nullptr, Decoder::kKind, "", 0);
}

template class ListReader<Namespace>;
template class ListReader<Pod>;
template class ListReader<DaemonSet>;
template class ListReader<Deployment>;
template class ListReader<ReplicaSet>;
template class ListReader<StatefulSet>;
template class ListReader<Job>;
template class ListReader<Node>;
template class ListReader<Ingress>;
template class ListReader<VolumeAttachment>;
template class ListReader<PersistentVolume>;
template class ListReader<PersistentVolumeClaim>;
template class ListReader<VeleroBackup>;
template class ListReader<VeleroSchedule>;
template std::vector<Namespace> DecodeList(const std::string&, const std::string&);
template std::vector<Pod> DecodeList(const std::string&, const std::string&);
template std::vector<DaemonSet> DecodeList(const std::string&, const std::string&);
template std::vector<Deployment> DecodeList(const std::string&, const std::string&);
template std::vector<ReplicaSet> DecodeList(const std::string&, const std::string&);
template std::vector<StatefulSet> DecodeList(const std::string&, const std::string&);
template std::vector<Job> DecodeList(const std::string&, const std::string&);
template std::vector<Node> DecodeList(const std::string&, const std::string&);
template std::vector<Ingress> DecodeList(const std::string&, const std::string&);
template std::vector<VolumeAttachment> DecodeList(const std::string&, const std::string&);
template std::vector<PersistentVolume> DecodeList(const std::string&, const std::string&);
template std::vector<PersistentVolumeClaim> DecodeList(const std::string&, const std::string&);
template std::vector<VeleroBackup> DecodeList(const std::string&, const std::string&);
template std::vector<VeleroSchedule> DecodeList(const std::string&, const std::string&);
template PersistentVolume DecodeObject(const std::string&, const std::string&);

}  // namespace kube
