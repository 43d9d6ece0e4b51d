/*
 * Connects the decoders of the single kinds to the generic reading of answers. KindOf wraps an
 * ObjectDecoder<T> in a type-erased description, which ListReader passes to its base class and
 * DecodeObject to the ObjectReader. The base class then asks ListReader for item slots through
 * AddItem, and Finish gives the filled vector away.
 */
#include "kube/api/decode.h"

#include "kube/api/decode_storage_networking.h"
#include "kube/api/decode_velero.h"
#include "kube/api/decode_workloads.h"
#include "kube/api/envelope_check.h"
#include "kube/api/object_reader.h"
#include "kube/http/api_response.h"

namespace kube {
namespace {

template <class T>
const ObjectKind& KindOf() {
  using Decoder = ObjectDecoder<T>;
  // Static, and declared before kind, because kind is built from its c_str(): the pointer has to
  // stay valid as long as kind is used. For Pod the text is "PodList".
  static const std::string listKind = std::string(Decoder::kKind) + "List";
  static const ObjectKind kind{Decoder::kKind, listKind.c_str(), Decoder::kGoType,
                               [](JsonField& object, GoField self, void* out, ObjectName& id) {
                                 T& typed = *static_cast<T*>(out);
                                 // Starts from defaults, so values left by an earlier read into
                                 // the same object do not survive.
                                 typed = T{};
                                 Decoder::Decode(object, self, typed, id);
                               }};
  return kind;
}

}  // namespace

template <class T>
ListReader<T>::ListReader(std::string resource) : ListReading(std::move(resource), KindOf<T>()) {}

template <class T>
void* ListReader<T>::AddItem() {
  // The pointer lasts only until the next call, since growing the vector may move the items. An
  // item must be filled before another is added.
  return &items_.emplace_back();
}

template <class T>
void ListReader<T>::ClearItems() {
  items_.clear();
}

template <class T>
std::vector<T> ListReader<T>::Finish() {
  // Throws if the answer is faulty, so the items are moved out only after a complete read. The
  // move empties the reader, which makes this a one-time call.
  FinishReading();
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
  Envelope envelope;
  auto syntaxError = ReadEnvelope(body, envelope);
  // Syntax and kind are settled before any field is decoded, so an answer of another kind is
  // reported as such and not as a field mismatch.
  CheckEnvelope(syntaxError, envelope, ObjectDecoder<T>::kKind, resource);
  std::string padded;
  // Reserving first lets the assignment reuse the buffer, which keeps at least kBodyPadding spare
  // bytes behind the text.
  padded.reserve(body.size() + kBodyPadding);
  padded = body;
  T out{};
  ObjectReader::OfThisThread().Read(padded, nullptr, KindOf<T>(), ObjectDecoder<T>::kKind, "", 0, &out);
  return out;
}

// The templates are defined in this source file, so a new kind needs its instantiations here or
// its users will not link.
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
