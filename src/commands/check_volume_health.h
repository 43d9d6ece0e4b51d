#pragma once
// The CSI volumes attached to this node: mount directory present, space and inodes used.
#include <cstdint>
#include <string>

#include "commands/volume_folders.h"
#include "icinga2/report_subject.h"

namespace cli {
class Command;
}
namespace common {
struct CheckDataContainer;
}
namespace kube {
struct PersistentVolume;
struct VolumeAttachment;
}  // namespace kube
namespace support {
class FileSystem;
}

namespace commands {

struct VolumeHealthSettings {
  std::string nodeName;
  std::string pluginRoot;
  int64_t usedWarning = 80;
  int64_t usedCritical = 90;
  int64_t statfsTimeoutSeconds = 10;  // the limit files enforces on stat and statfs, named in the texts
  bool verbose = false;
};

// The line for a bound volume attached to this node, its mount path (FindMountPath) and its
// file system examined through files.
icinga2::SubjectReport JudgeVolume(const kube::VolumeAttachment& attachment, const kube::PersistentVolume& volume,
                                   const VolumeHandleDict& index, const VolumeHealthSettings& settings,
                                   const support::FileSystem& files);

void RegisterCheckVolumeHealthCmd(cli::Command& checkCmd);
void CheckVolumeHealth(common::CheckDataContainer& container);

}  // namespace commands
