#include "kube/api/object_reader.h"

#include <string>

#include "kube/http/api_response.h"
#include "kube/http/json_envelope.h"
#include "support/error.h"

namespace kube {
namespace {

static_assert(kBodyPadding == simdjson::SIMDJSON_PADDING);

// An object larger than this is read on demand: the DOM parser's buffers grow to about
// fifteen times the largest object it has read, and stay.
constexpr size_t kLargestDomObject = 32 * 1024;

// The text with the room simdjson reads past its end, which its owner has reserved.
simdjson::padded_string_view Padded(std::string_view text) {
  return simdjson::padded_string_view(text.data(), text.size(), text.size() + kBodyPadding);
}

std::string Describe(const char* kind, const ObjectName& id, const char* holder, size_t itemNumber) {
  if (!id.name.empty()) return std::string(" (") + kind + " \"" + (id.ns.empty() ? "" : id.ns + "/") + id.name + "\")";
  if (itemNumber == 0) return std::string(" (the ") + kind + ")";
  return " (item " + std::to_string(itemNumber) + " of the " + holder + ")";
}

// Reads root into out; throws the first error unless the object is to be read again on demand.
void Decode(JsonField& root, const DecodeErrors& errors, const ObjectKind& kind, const char* holder, size_t itemNumber,
            void* out) {
  ObjectName id;
  kind.decode(root, {holder, kind.goType}, out, id);
  if (errors.First() && !errors.TextNeeded())
    throw support::Error(*errors.First() + Describe(kind.kind, id, holder, itemNumber));
}

}  // namespace

ObjectReader& ObjectReader::OfThisThread() {
  thread_local ObjectReader reader;
  return reader;
}

bool ObjectReader::ParseWhole(std::string_view raw, simdjson::dom::element& root) {
  return raw.size() <= kLargestDomObject && dom_.parse(raw.data(), raw.size(), false).get(root) == simdjson::SUCCESS;
}

void ObjectReader::Read(std::string_view raw, const simdjson::dom::element* root, const ObjectKind& kind,
                        const char* holder, std::string_view pathName, size_t itemNumber, void* out) {
  std::string_view type = JsonTypeName(raw);
  if (type == "null") return;
  if (type != "object") {
    throw support::Error("json: cannot unmarshal " + std::string(type) + " into Go struct field " + holder + "." +
                         std::string(pathName) + " of type " + kind.goType);
  }
  if (root != nullptr) {
    DecodeErrors errors;
    JsonField field(*root, nullptr, pathName, errors);
    Decode(field, errors, kind, holder, itemNumber, out);
    if (!errors.TextNeeded()) return;
  }
  simdjson::ondemand::document document;
  simdjson::ondemand::value value;
  auto error = onDemand_.iterate(Padded(raw)).get(document);
  if (!error) error = document.get_value().get(value);
  if (error) throw support::Error(std::string("couldn't decode the answer: ") + simdjson::error_message(error));
  DecodeErrors errors;
  JsonField field(value, nullptr, pathName, errors);
  Decode(field, errors, kind, holder, itemNumber, out);
}

}  // namespace kube
