#pragma once
// Typed views of API objects: only the fields the checks read. Absent strings are empty,
// absent counts zero; std::optional where a rule must tell absence apart.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/timestamp.h"

namespace kube {

struct Namespace {
  std::string name;
};

struct Pod {
  std::string name;
  std::string phase;
  std::string reason;
};

struct DaemonSet {
  std::string name;
  int32_t desiredNumberScheduled = 0;
  int32_t numberAvailable = 0;
};

struct Deployment {
  std::string name;
  std::optional<int32_t> specReplicas;
  int32_t availableReplicas = 0;
};

struct ReplicaSet {
  std::string name;
  std::optional<int32_t> specReplicas;
  int32_t availableReplicas = 0;
};

struct StatefulSet {
  std::string name;
  std::optional<int32_t> specReplicas;
  int32_t readyReplicas = 0;
};

struct Condition {
  std::string type;
  std::string status;
  std::string reason;
};

struct Job {
  std::string name;
  std::vector<Condition> conditions;
};

struct Node {
  std::string name;
  std::vector<Condition> conditions;
};

struct Ingress {
  std::string name;
  std::string namespace_;
  std::map<std::string, std::string> annotations;  // ordered by key, as maps print
  std::vector<std::string> tlsHosts;               // every hosts entry of every spec.tls item
  std::vector<std::string> ruleHosts;              // spec.rules[].host in order; empty when absent
};

struct VolumeAttachment {
  std::string name;
  std::string nodeName;
  std::optional<std::string> persistentVolumeName;  // absent for an inline volume source
  bool attached = false;
};

struct ClaimRef {
  std::string namespace_;
  std::string name;
};

struct CsiSource {
  std::string volumeHandle;
  std::string fsType;
};

struct PersistentVolume {
  std::string name;
  std::string phase;
  std::string message;
  std::optional<ClaimRef> claimRef;
  std::optional<CsiSource> csi;
  std::optional<std::string> volumeMode;
  std::string storageClassName;
};

struct PersistentVolumeClaim {
  std::string name;
  std::string phase;
};

struct VeleroBackup {
  std::string name;
  std::string phase;
  std::optional<support::Timestamp> expiration;
  std::optional<support::Timestamp> startTimestamp;
  int64_t warnings = 0;
  int64_t errors = 0;
};

struct VeleroSchedule {
  std::string name;
  std::optional<support::Timestamp> lastBackup;
};

}  // namespace kube
