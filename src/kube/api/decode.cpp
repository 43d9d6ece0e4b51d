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

// The body with the zeroed room simdjson reads past the end; the transport leaves that room,
// anything else is copied once.
class PaddedBody {
 public:
  explicit PaddedBody(const std::string& body) : text_(body) {
    if (body.capacity() - body.size() < kBodyPadding) {
      copy_.reserve(body.size() + kBodyPadding);
      copy_ = body;
      text_ = copy_;
      end_ = copy_.data() + copy_.capacity();
    } else {
      end_ = body.data() + body.capacity();
    }
  }
  std::string_view Text() const { return text_; }
  // A part of the text as simdjson takes it: the bytes after it stay readable.
  simdjson::padded_string_view View(std::string_view part) const {
    return simdjson::padded_string_view(part.data(), part.size(), static_cast<size_t>(end_ - part.data()));
  }

 private:
  std::string copy_;
  std::string_view text_;
  const char* end_;
};

// The document's syntax and kind, checked before anything is decoded.
Envelope CheckDocument(std::string_view text, const std::string& expectedKind, const std::string& resource) {
  Envelope envelope;
  if (auto error = ReadEnvelope(text, envelope)) throw support::Error(kVersionKindError + *error);
  if (envelope.topLevelType == "null")
    throw support::Error("the server answered null where a " + expectedKind + " was expected (get " + resource + ")");
  if (envelope.topLevelType != "object")
    throw support::Error(std::string(kVersionKindError) + "json: cannot unmarshal " + envelope.topLevelType +
                         " into Go value of type " + kVersionKindGoType);
  if (envelope.typeError) throw support::Error(kVersionKindError + *envelope.typeError);
  if (!envelope.kind || envelope.kind->empty() || *envelope.kind == expectedKind) return envelope;
  bool failureStatus = *envelope.kind == "Status" && (!envelope.apiVersion || *envelope.apiVersion == "v1") &&
                       envelope.status && !envelope.status->empty() && *envelope.status != "Success";
  if (failureStatus && envelope.message && !envelope.message->empty()) throw support::Error(*envelope.message);
  throw support::Error("the server answered with kind \"" + *envelope.kind + "\" where \"" + expectedKind +
                       "\" was expected (get " + resource + ")");
}

// Reads one object after another with one parser, whose buffers fit the largest object.
class ObjectReader {
 public:
  explicit ObjectReader(const PaddedBody& body) : body_(body) {}

  template <class T>
  T Read(std::string_view raw, const char* holder, std::string_view pathName, const std::string& where) {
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
    auto error = parser_.iterate(body_.View(raw)).get(document);
    if (!error) error = document.get_value().get(value);
    if (error) throw support::Error(std::string("couldn't decode the answer: ") + simdjson::error_message(error));
    JsonField root(value, nullptr, pathName, errors);
    Decoder::Decode(root, {holder, Decoder::kGoType}, out, id);
    if (errors.First()) throw support::Error(*errors.First() + Describe(Decoder::kKind, id, where));
    return out;
  }

 private:
  static std::string Describe(const char* kind, const ObjectName& id, const std::string& where) {
    if (id.name.empty()) return " (" + where + ")";
    return std::string(" (") + kind + " \"" + (id.ns.empty() ? "" : id.ns + "/") + id.name + "\")";
  }

  const PaddedBody& body_;
  simdjson::ondemand::parser parser_;
};

}  // namespace

template <class T>
std::vector<T> DecodeList(const std::string& body, const std::string& resource) {
  using Decoder = ObjectDecoder<T>;
  const std::string listKind = std::string(Decoder::kKind) + "List";
  PaddedBody padded(body);
  Envelope envelope = CheckDocument(padded.Text(), listKind, resource);
  std::vector<T> items;
  if (!envelope.items || JsonTypeName(*envelope.items) == "null") return items;
  if (JsonTypeName(*envelope.items) != "array")
    throw support::Error("json: cannot unmarshal " + std::string(JsonTypeName(*envelope.items)) +
                         " into Go struct field " + listKind + ".items of type []" + Decoder::kGoType);
  ObjectReader reader(padded);
  items.reserve(envelope.itemElements.size());
  for (std::string_view raw : envelope.itemElements) {
    std::string where = "item " + std::to_string(items.size() + 1) + " of the " + listKind;
    items.push_back(reader.Read<T>(raw, listKind.c_str(), "items", where));
  }
  return items;
}

template <class T>
T DecodeObject(const std::string& body, const std::string& resource) {
  using Decoder = ObjectDecoder<T>;
  PaddedBody padded(body);
  CheckDocument(padded.Text(), Decoder::kKind, resource);
  ObjectReader reader(padded);
  return reader.Read<T>(padded.Text(), Decoder::kKind, "", std::string("the ") + Decoder::kKind);
}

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
