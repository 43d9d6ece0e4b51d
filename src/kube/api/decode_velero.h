#pragma once
// The decoders of Velero backups and schedules.
#include "kube/api/object_decoder.h"
#include "kube/api/objects.h"

namespace kube {

ORVASSE_OBJECT_DECODER(VeleroBackup, "Backup", "v1.Backup");
ORVASSE_OBJECT_DECODER(VeleroSchedule, "Schedule", "v1.Schedule");

}  // namespace kube
