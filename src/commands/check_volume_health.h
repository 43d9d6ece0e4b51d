#pragma once
// The CSI volumes attached to this node: mount directory present, space and inodes used.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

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

// The members of a volume directory's vol_data.json that the check reads.
struct VolDataJson {
  std::string DriverName;
  std::string VolumeHandle;
};

// Decodes a whole vol_data.json; nothing unless it is valid JSON holding an object (or
// null) whose "driverName" and "volumeHandle", where present, are strings or null.
std::optional<VolDataJson> DecodeVolDataJson(std::string_view text);

// Volume handle -> {root}/{driver entry}/{volume entry}.
using VolumeHandleDict = std::unordered_map<std::string, std::string>;

// Walks the driver folders below the plugin root (real directories only, not symbolic
// links) and their volume entries in name order; among equal handles the last one walked
// wins. Never fails: an unreadable folder or file only leaves entries out.
VolumeHandleDict buildVolumeHandleDict(const std::string& root, const support::FileSystem& files);

struct VolumeHealthSettings {
  std::string nodeName;
  std::string pluginRoot;
  int64_t usedWarning = 80;
  int64_t usedCritical = 90;
  int64_t statfsTimeoutSeconds = 10;  // the limit files enforces on stat and statfs, named in the texts
  bool verbose = false;
};

// The line for a bound volume attached to this node, its mount path examined through files:
// {volume folder}/globalmount/{handle} where it exists, else the kubelet's staging folder
// {volume folder}/globalmount where that exists, else the handle's path.
icinga2::SubjectReport JudgeVolume(const kube::VolumeAttachment& attachment, const kube::PersistentVolume& volume,
                                   const VolumeHandleDict& index, const VolumeHealthSettings& settings,
                                   const support::FileSystem& files);

void RegisterCheckVolumeHealthCmd(cli::Command& checkCmd);
void CheckVolumeHealth(common::CheckDataContainer& container);

}  // namespace commands
