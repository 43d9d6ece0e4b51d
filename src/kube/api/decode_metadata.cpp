/*
 * Picks the name, the namespace and, if the caller passes a map, the annotations out of an
 * object's metadata.
 */
#include "kube/api/decode_metadata.h"

namespace kube {

void ReadMetadata(JsonField& metadata, const char* ownerStruct, ObjectName& id,
                  std::map<std::string, std::string>* annotations) {
  metadata.ForEachMember({ownerStruct, "v1.ObjectMeta"}, [&](std::string_view key, JsonField& field) {
    if (key == "name") {
      field.Read(id.name, {"ObjectMeta", "string"});
    } else if (key == "namespace") {
      field.Read(id.ns, {"ObjectMeta", "string"});
    } else if (key == "annotations" && annotations != nullptr) {
      // A null empties the map, whereas a repeated annotations member adds its entries to those
      // already read.
      if (field.IsNull()) annotations->clear();
      field.ForEachEntry({"ObjectMeta", "map[string]string"}, [&](std::string_view name, JsonField& value) {
        value.Read((*annotations)[std::string(name)], {"ObjectMeta", "string"});
      });
    }
  });
}

}  // namespace kube
