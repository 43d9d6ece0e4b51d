/*
 * Maps volume handles to folders on disk and picks the path at which a volume's usage can be read.
 * The index is built first, by walking two directory levels and decoding the vol_data.json of each
 * volume entry. FindMountPath then looks a handle up in that index and tries candidate paths with
 * stat. Both work through the FileSystem passed in and keep no state between calls.
 */
#include "commands/volume_folders.h"

#include <simdjson.h>

#include <cerrno>

#include "support/file_system.h"

namespace commands {
namespace {

// Takes the parser from the caller so that one walk over many volumes can reuse its buffers. The
// strings it yields point into the parser's memory, so they are copied into data before the next
// parse.
std::optional<VolDataJson> DecodeVolDataJson(simdjson::dom::parser& parser, std::string_view text) {
  // simdjson reads past the end of its input, so the text is copied into a buffer with the padding
  // it needs.
  simdjson::padded_string padded(text);
  simdjson::dom::element document;
  if (parser.parse(padded).get(document) != simdjson::SUCCESS) return std::nullopt;
  VolDataJson data;
  if (document.is_null()) return data;
  simdjson::dom::object object;
  if (document.get_object().get(object) != simdjson::SUCCESS) return std::nullopt;
  for (auto [key, value] : object) {
    std::string* member = key == "driverName" ? &data.DriverName : key == "volumeHandle" ? &data.VolumeHandle : nullptr;
    // A null leaves the member as it was, even after an earlier string under the same key.
    if (member == nullptr || value.is_null()) continue;
    std::string_view string;
    if (value.get_string().get(string) != simdjson::SUCCESS) return std::nullopt;
    *member = string;  // a repeated key: the last one counts
  }
  return data;
}

}  // namespace

std::optional<VolDataJson> DecodeVolDataJson(std::string_view text) {
  simdjson::dom::parser parser;
  return DecodeVolDataJson(parser, text);
}

VolumeHandleDict buildVolumeHandleDict(const std::string& root, const support::FileSystem& files) {
  VolumeHandleDict index;
  simdjson::dom::parser parser;
  for (const auto& driver : files.ListDirectory(root)) {
    if (!driver.isDirectory) continue;
    const std::string driverPath = root + "/" + driver.name;
    for (const auto& volume : files.ListDirectory(driverPath)) {
      const std::string volumePath = driverPath + "/" + volume.name;
      auto content = files.ReadRegularFile(volumePath + "/vol_data.json");
      if (!content) continue;
      auto data = DecodeVolDataJson(parser, *content);
      if (!data) continue;
      // Assignment, not insertion, is what lets a later folder replace an earlier one. A file
      // without a handle is indexed under the empty string.
      index[data->VolumeHandle] = volumePath;
    }
  }
  return index;
}

MountPath FindMountPath(const std::string& handle, const std::string& defaultPath, const VolumeHandleDict& index,
                        const support::FileSystem& files) {
  const auto found = index.find(handle);
  if (found == index.end()) return {defaultPath, files.Stat(defaultPath).error};
  const std::string handlePath = found->second + "/globalmount/" + handle;
  const int error = files.Stat(handlePath).error;
  // Only ENOENT moves on to the next candidate. Another failure, such as EACCES, is returned with
  // this path, so the caller learns of the real obstacle and not of a fallback.
  if (error != ENOENT) return {handlePath, error};
  // Current kubelets stage the volume at the folder's globalmount itself, with no handle
  // below it; the handle's path still wins wherever it exists.
  const std::string staging = found->second + "/globalmount";
  if (int stagingError = files.Stat(staging).error; stagingError != ENOENT) return {staging, stagingError};
  return {handlePath, error};
}

}  // namespace commands
