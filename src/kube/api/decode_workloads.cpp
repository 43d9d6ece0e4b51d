/*
 * Reads workload objects, namespaces and nodes into their typed views, each in one pass over the
 * object's members. Kinds of the same shape share a template: one for kinds with a condition list,
 * one for kinds with spec.replicas and a single status count; the rest are spelled out. The Go
 * names built or passed along end up in type errors, which the field readers record while the walk
 * goes on. The object's name reaches the view last, through id.
 */
#include "kube/api/decode_workloads.h"

namespace kube {
namespace {

// Appends one Condition per array element to out, which the caller has emptied. For a job, holder
// is "JobStatus", conditionStruct "JobCondition", goType "v1.JobCondition" and conditionType
// "v1.JobConditionType"; an error names both the struct that holds a field and the field's own
// type, so both are needed.
void ReadConditions(JsonField& field, const char* holder, const char* conditionStruct, const char* goType,
                    const char* conditionType, std::vector<Condition>& out) {
  std::string sliceType = std::string("[]") + goType;
  field.ForEachElement({holder, sliceType.c_str()}, [&](JsonField& element) {
    // Added before the element is read, so a null element still leaves an empty condition, as a Go
    // slice would hold a zero value. The reference stays valid because out grows again only at the
    // next element.
    Condition& condition = out.emplace_back();
    element.ForEachMember({holder, goType}, [&](std::string_view key, JsonField& f) {
      if (key == "type") {
        f.Read(condition.type, {conditionStruct, conditionType});
      } else if (key == "status") {
        f.Read(condition.status, {conditionStruct, "v1.ConditionStatus"});
      } else if (key == "reason") {
        f.Read(condition.reason, {conditionStruct, "string"});
      }
    });
  });
}

// Jobs and nodes: the name and status.conditions, with Go's type names derived from the kind.
template <typename T>
void DecodeConditioned(JsonField& object, GoField self, T& out, ObjectName& id, const std::string& kind) {
  // For kind "Node" these become "NodeStatus", "NodeCondition", "v1.NodeStatus",
  // "v1.NodeCondition" and "v1.NodeConditionType". They are named locals because GoField keeps
  // bare pointers, so the strings must outlive the walk.
  const std::string status = kind + "Status", condition = kind + "Condition";
  const std::string statusType = "v1." + status, conditionType = "v1." + condition, typeType = conditionType + "Type";
  object.ForEachMember(self, [&](std::string_view key, JsonField& f) {
    if (key == "metadata") {
      ReadMetadata(f, kind.c_str(), id);
    } else if (key == "status") {
      f.ForEachMember({kind.c_str(), statusType.c_str()}, [&](std::string_view key, JsonField& f) {
        if (key == "conditions") {
          // A repeated conditions member replaces the earlier list; without this the entries of
          // both would pile up. A null member leaves the list empty.
          out.conditions.clear();
          ReadConditions(f, status.c_str(), condition.c_str(), conditionType.c_str(), typeType.c_str(), out.conditions);
        }
      });
    }
  });
  out.name = id.name;
}

}  // namespace

void ObjectDecoder<Namespace>::Decode(JsonField& object, GoField self, Namespace& out, ObjectName& id) {
  object.ForEachMember(self, [&](std::string_view key, JsonField& f) {
    if (key == "metadata") ReadMetadata(f, "Namespace", id);
  });
  out.name = id.name;
}

void ObjectDecoder<Pod>::Decode(JsonField& object, GoField self, Pod& out, ObjectName& id) {
  object.ForEachMember(self, [&](std::string_view key, JsonField& f) {
    if (key == "metadata") {
      ReadMetadata(f, "Pod", id);
    } else if (key == "status") {
      f.ForEachMember({"Pod", "v1.PodStatus"}, [&](std::string_view key, JsonField& f) {
        if (key == "phase") {
          f.Read(out.phase, {"PodStatus", "v1.PodPhase"});
        } else if (key == "reason") {
          f.Read(out.reason, {"PodStatus", "string"});
        }
      });
    }
  });
  out.name = id.name;
}

void ObjectDecoder<DaemonSet>::Decode(JsonField& object, GoField self, DaemonSet& out, ObjectName& id) {
  object.ForEachMember(self, [&](std::string_view key, JsonField& f) {
    if (key == "metadata") {
      ReadMetadata(f, "DaemonSet", id);
    } else if (key == "status") {
      f.ForEachMember({"DaemonSet", "v1.DaemonSetStatus"}, [&](std::string_view key, JsonField& f) {
        if (key == "desiredNumberScheduled") {
          f.Read(out.desiredNumberScheduled, "DaemonSetStatus");
        } else if (key == "numberAvailable") {
          f.Read(out.numberAvailable, "DaemonSetStatus");
        }
      });
    }
  });
  out.name = id.name;
}

namespace {

// Deployments, replica sets and stateful sets: spec.replicas and one count of the status.
template <class T>
void DecodeReplicated(JsonField& object, GoField self, T& out, ObjectName& id, const char* kind, const char* countName,
                      int32_t T::*count) {
  // For "Deployment" these are "DeploymentSpec" and "DeploymentStatus", then the same two with
  // "v1." in front; they too must outlive the walk.
  std::string specStruct = std::string(kind) + "Spec", statusStruct = std::string(kind) + "Status";
  std::string specType = "v1." + specStruct, statusType = "v1." + statusStruct;
  object.ForEachMember(self, [&](std::string_view key, JsonField& f) {
    if (key == "metadata") {
      ReadMetadata(f, kind, id);
    } else if (key == "spec") {
      f.ForEachMember({kind, specType.c_str()}, [&](std::string_view key, JsonField& f) {
        // specReplicas is optional, so an absent or null replicas stays distinct from an explicit
        // 0.
        if (key == "replicas") f.Read(out.specReplicas, specStruct.c_str());
      });
    } else if (key == "status") {
      f.ForEachMember({kind, statusType.c_str()}, [&](std::string_view key, JsonField& f) {
        // This compares text, since key is a string_view; count then picks the member of the view
        // to fill, such as readyReplicas for a stateful set.
        if (key == countName) f.Read(out.*count, statusStruct.c_str());
      });
    }
  });
  out.name = id.name;
}

}  // namespace

void ObjectDecoder<Deployment>::Decode(JsonField& object, GoField self, Deployment& out, ObjectName& id) {
  DecodeReplicated(object, self, out, id, "Deployment", "availableReplicas", &Deployment::availableReplicas);
}

void ObjectDecoder<ReplicaSet>::Decode(JsonField& object, GoField self, ReplicaSet& out, ObjectName& id) {
  DecodeReplicated(object, self, out, id, "ReplicaSet", "availableReplicas", &ReplicaSet::availableReplicas);
}

void ObjectDecoder<StatefulSet>::Decode(JsonField& object, GoField self, StatefulSet& out, ObjectName& id) {
  DecodeReplicated(object, self, out, id, "StatefulSet", "readyReplicas", &StatefulSet::readyReplicas);
}

void ObjectDecoder<Job>::Decode(JsonField& object, GoField self, Job& out, ObjectName& id) {
  DecodeConditioned(object, self, out, id, "Job");
}

void ObjectDecoder<Node>::Decode(JsonField& object, GoField self, Node& out, ObjectName& id) {
  DecodeConditioned(object, self, out, id, "Node");
}

}  // namespace kube
