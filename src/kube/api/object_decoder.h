#pragma once
// How each kind of object is read: its kind, its Go type name for messages, and the fields
// the checks use. The decode_*.h headers declare one decoder per kind; decode.cpp uses them.
#include "kube/api/decode_metadata.h"
#include "kube/api/json_field.h"

namespace kube {

template <class T>
struct ObjectDecoder;

// Declares the decoder of Type, whose Decode reads one object into out and id.
#define ORVASSE_OBJECT_DECODER(Type, kind, goType)                                  \
  template <>                                                                       \
  struct ObjectDecoder<Type> {                                                      \
    static constexpr const char* kKind = kind;                                      \
    static constexpr const char* kGoType = goType;                                  \
    static void Decode(JsonField& object, GoField self, Type& out, ObjectName& id); \
  }

}  // namespace kube
