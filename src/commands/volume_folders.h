#pragma once
// Where the kubelet keeps the CSI volumes of this node: each volume's folder, found by the
// handle in its vol_data.json, and the mount path below it.
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace support {
class FileSystem;
}

namespace commands {

// The members of a volume folder's vol_data.json that the check reads.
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

struct MountPath {
  std::string path;
  int error = 0;  // of its stat: 0, the errno, or support::kNoAnswer
};

// The mount path of the volume with handle: {volume folder}/globalmount/{handle} where it
// exists, else the kubelet's staging folder {volume folder}/globalmount where that exists,
// else the handle's path; a handle the index lacks keeps defaultPath.
MountPath FindMountPath(const std::string& handle, const std::string& defaultPath, const VolumeHandleDict& index,
                        const support::FileSystem& files);

}  // namespace commands
