/*
 * Fills the typed views of backups and schedules in one walk over an object's members, in whatever
 * order the JSON gives them; members that match no name are passed over. The Go struct and type
 * names handed along are there for the text of type errors. Such errors are recorded rather than
 * thrown, so the rest of the object is still read.
 */
#include "kube/api/decode_velero.h"

namespace kube {

void ObjectDecoder<VeleroBackup>::Decode(JsonField& object, GoField self, VeleroBackup& out, ObjectName& id) {
  object.ForEachMember(self, [&](std::string_view key, JsonField& f) {
    if (key == "metadata") {
      ReadMetadata(f, "Backup", id);
    } else if (key == "status") {
      f.ForEachMember({"Backup", "v1.BackupStatus"}, [&](std::string_view key, JsonField& f) {
        if (key == "phase") {
          f.Read(out.phase, {"BackupStatus", "v1.BackupPhase"});
        } else if (key == "expiration") {
          f.Read(out.expiration, "BackupStatus");
        } else if (key == "startTimestamp") {
          f.Read(out.startTimestamp, "BackupStatus");
        } else if (key == "warnings") {
          f.Read(out.warnings, "BackupStatus");
        } else if (key == "errors") {
          f.Read(out.errors, "BackupStatus");
        }
      });
    }
  });
  // Set after the walk, since metadata may come after status in the text.
  out.name = id.name;
}

void ObjectDecoder<VeleroSchedule>::Decode(JsonField& object, GoField self, VeleroSchedule& out, ObjectName& id) {
  object.ForEachMember(self, [&](std::string_view key, JsonField& f) {
    if (key == "metadata") {
      ReadMetadata(f, "Schedule", id);
    } else if (key == "status") {
      f.ForEachMember({"Schedule", "v1.ScheduleStatus"}, [&](std::string_view key, JsonField& f) {
        if (key == "lastBackup") f.Read(out.lastBackup, "ScheduleStatus");
      });
    }
  });
  out.name = id.name;
}

}  // namespace kube
