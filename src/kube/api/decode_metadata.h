#pragma once
// The metadata every object carries, read for the decoders of each kind.
#include <map>
#include <string>

#include "kube/api/json_field.h"

namespace kube {

// Who an object is, for messages about it.
struct ObjectName {
  std::string ns;
  std::string name;
};

// metadata.name, metadata.namespace and, when wanted, metadata.annotations of any object.
void ReadMetadata(JsonField& metadata, const char* ownerStruct, ObjectName& id,
                  std::map<std::string, std::string>* annotations = nullptr);

}  // namespace kube
