#include "kube/api/decode.h"

#include <simdjson.h>

#include "kube/api/decode_storage_networking.h"
#include "kube/api/decode_velero.h"
#include "kube/api/decode_workloads.h"
#include "kube/config/version_kind.h"
#include "kube/http/api_response.h"
#include "kube/http/json_envelope.h"
#include "support/error.h"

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

// Reads one object after another with one parser, whose buffers fit the largest object.
class ObjectReader {
 public:
  // raw is followed by kBodyPadding readable bytes. itemNumber counts from 1 in a list, 0 for
  // an object read alone; it names the object in messages when the object has no name.
  template <class T>
  T Read(std::string_view raw, const char* holder, std::string_view pathName, size_t itemNumber) {
    using Decoder = ObjectDecoder<T>;
    T out{};
    DecodeErrors errors;
    ObjectName id;
    if (JsonTypeName(raw) == "null") return out;
    if (JsonTypeName(raw) != "object") {
      throw support::Error("json: cannot unmarshal " + std::string(JsonTypeName(raw)) + " into Go struct field " +
                           holder + "." + std::string(pathName) + " of type " + Decoder::kGoType);
    }
    simdjson::ondemand::document document;
    simdjson::ondemand::value value;
    auto error = parser_.iterate(Padded(raw)).get(document);
    if (!error) error = document.get_value().get(value);
    if (error) throw support::Error(std::string("couldn't decode the answer: ") + simdjson::error_message(error));
    JsonField root(value, nullptr, pathName, errors);
    Decoder::Decode(root, {holder, Decoder::kGoType}, out, id);
    if (errors.First()) throw support::Error(*errors.First() + Describe(Decoder::kKind, id, holder, itemNumber));
    return out;
  }

 private:
  static std::string Describe(const char* kind, const ObjectName& id, const char* holder, size_t itemNumber) {
    if (!id.name.empty())
      return std::string(" (") + kind + " \"" + (id.ns.empty() ? "" : id.ns + "/") + id.name + "\")";
    if (itemNumber == 0) return std::string(" (the ") + kind + ")";
    return " (item " + std::to_string(itemNumber) + " of the " + holder + ")";
  }

  simdjson::ondemand::parser parser_;
};

}  // namespace

template <class T>
struct ListReader<T>::Decoding {
  std::string listKind = std::string(ObjectDecoder<T>::kKind) + "List";
  ObjectReader reader;
  size_t count = 0;
};

template <class T>
ListReader<T>::ListReader(std::string resource)
    : resource_(std::move(resource)), scanner_(this), decoding_(std::make_unique<Decoding>()) {}

template <class T>
ListReader<T>::~ListReader() = default;

template <class T>
void ListReader<T>::Write(std::string_view bytes) noexcept {
  scanner_.Feed(bytes);
}

template <class T>
void ListReader<T>::ItemsBegin() {
  items_.clear();
  itemError_.reset();
  decoding_->count = 0;
}

template <class T>
void ListReader<T>::Item(std::string_view text) {
  size_t number = ++decoding_->count;
  if (itemError_) return;
  try {
    items_.push_back(decoding_->reader.template Read<T>(text, decoding_->listKind.c_str(), "items", number));
  } catch (const std::exception& e) {
    itemError_ = e.what();
  }
}

template <class T>
std::vector<T> ListReader<T>::Finish() {
  using Decoder = ObjectDecoder<T>;
  const std::string& listKind = decoding_->listKind;
  auto syntaxError = scanner_.Finish();
  const Envelope& envelope = scanner_.GetEnvelope();
  CheckEnvelope(syntaxError, envelope, listKind, resource_);
  if (!envelope.itemsType || *envelope.itemsType == "null") return {};
  if (*envelope.itemsType != "array")
    throw support::Error("json: cannot unmarshal " + *envelope.itemsType + " into Go struct field " + listKind +
                         ".items of type []" + Decoder::kGoType);
  if (itemError_) throw support::Error(*itemError_);
  return std::move(items_);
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
  return ObjectReader().Read<T>(padded, Decoder::kKind, "", 0);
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
template Namespace DecodeObject(const std::string&, const std::string&);
template PersistentVolume DecodeObject(const std::string&, const std::string&);

}  // namespace kube
