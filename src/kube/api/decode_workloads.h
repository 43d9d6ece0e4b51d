#pragma once
// The decoders of namespaces, pods, the replica-count kinds, jobs and nodes.
#include "kube/api/object_decoder.h"
#include "kube/api/objects.h"

namespace kube {

ORVASSE_OBJECT_DECODER(Namespace, "Namespace", "v1.Namespace");
ORVASSE_OBJECT_DECODER(Pod, "Pod", "v1.Pod");
ORVASSE_OBJECT_DECODER(DaemonSet, "DaemonSet", "v1.DaemonSet");
ORVASSE_OBJECT_DECODER(Deployment, "Deployment", "v1.Deployment");
ORVASSE_OBJECT_DECODER(ReplicaSet, "ReplicaSet", "v1.ReplicaSet");
ORVASSE_OBJECT_DECODER(StatefulSet, "StatefulSet", "v1.StatefulSet");
ORVASSE_OBJECT_DECODER(Job, "Job", "v1.Job");
ORVASSE_OBJECT_DECODER(Node, "Node", "v1.Node");

}  // namespace kube
