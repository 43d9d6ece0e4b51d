#pragma once
// How each kind of object is read: its kind, its Go type name for messages, and the fields
// the checks use. Used by decode.cpp only.
#include <map>
#include <string>

#include "kube/json_field.h"
#include "kube/objects.h"

namespace kube {

// Who an object is, for messages about it.
struct ObjectName {
  std::string ns;
  std::string name;
};

// metadata.name, metadata.namespace and, when wanted, metadata.annotations of any object.
void ReadMetadata(JsonField& metadata, const char* ownerStruct, ObjectName& id,
                  std::map<std::string, std::string>* annotations = nullptr);

template <class T>
struct ObjectDecoder;

#define ORVASSE_OBJECT_DECODER(Type, kind, goType)                                  \
  template <>                                                                       \
  struct ObjectDecoder<Type> {                                                      \
    static constexpr const char* kKind = kind;                                      \
    static constexpr const char* kGoType = goType;                                  \
    static void Decode(JsonField& object, GoField self, Type& out, ObjectName& id); \
  }

ORVASSE_OBJECT_DECODER(Namespace, "Namespace", "v1.Namespace");
ORVASSE_OBJECT_DECODER(Pod, "Pod", "v1.Pod");
ORVASSE_OBJECT_DECODER(DaemonSet, "DaemonSet", "v1.DaemonSet");
ORVASSE_OBJECT_DECODER(Deployment, "Deployment", "v1.Deployment");
ORVASSE_OBJECT_DECODER(ReplicaSet, "ReplicaSet", "v1.ReplicaSet");
ORVASSE_OBJECT_DECODER(StatefulSet, "StatefulSet", "v1.StatefulSet");
ORVASSE_OBJECT_DECODER(Job, "Job", "v1.Job");
ORVASSE_OBJECT_DECODER(Node, "Node", "v1.Node");
ORVASSE_OBJECT_DECODER(Ingress, "Ingress", "v1.Ingress");
ORVASSE_OBJECT_DECODER(VolumeAttachment, "VolumeAttachment", "v1.VolumeAttachment");
ORVASSE_OBJECT_DECODER(PersistentVolume, "PersistentVolume", "v1.PersistentVolume");
ORVASSE_OBJECT_DECODER(PersistentVolumeClaim, "PersistentVolumeClaim", "v1.PersistentVolumeClaim");
ORVASSE_OBJECT_DECODER(VeleroBackup, "Backup", "v1.Backup");
ORVASSE_OBJECT_DECODER(VeleroSchedule, "Schedule", "v1.Schedule");

#undef ORVASSE_OBJECT_DECODER

}  // namespace kube
