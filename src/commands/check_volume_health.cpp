#include "commands/check_volume_health.h"

#include <simdjson.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <memory>

#include "cli/command.h"
#include "commands/check_command.h"
#include "commands/end_run.h"
#include "commands/options.h"
#include "commands/run_deadline.h"
#include "commands/volume_usage.h"
#include "common/check_data_container.h"
#include "icinga2/perfdata.h"
#include "icinga2/report.h"
#include "kube/api/client.h"
#include "support/disk_file_system.h"
#include "support/file_system.h"
#include "support/os_error.h"
#include "support/printf.h"

namespace commands {

namespace {

// The API's meaning of a volume without a mode.
constexpr const char* kDefaultVolumeMode = "Filesystem";

std::optional<VolDataJson> DecodeVolDataJson(simdjson::dom::parser& parser, std::string_view text) {
  simdjson::padded_string padded(text);
  simdjson::dom::element document;
  if (parser.parse(padded).get(document) != simdjson::SUCCESS) return std::nullopt;
  VolDataJson data;
  if (document.is_null()) return data;
  simdjson::dom::object object;
  if (document.get_object().get(object) != simdjson::SUCCESS) return std::nullopt;
  for (auto [key, value] : object) {
    std::string* member = key == "driverName" ? &data.DriverName : key == "volumeHandle" ? &data.VolumeHandle : nullptr;
    if (member == nullptr || value.is_null()) continue;
    std::string_view string;
    if (value.get_string().get(string) != simdjson::SUCCESS) return std::nullopt;
    *member = string;  // a repeated key: the last one counts
  }
  return data;
}

// What a file-system call on path that gave no answer in time says.
std::string NoAnswerText(const char* call, const std::string& path, int64_t limitSeconds) {
  return support::Sprintf("%s %s: no answer within %lld s", call, path.c_str(), static_cast<long long>(limitSeconds));
}

// Empty when the mount path's stat gave no error, otherwise the reason it cannot be queried.
std::string MountPathProblem(const std::string& mountPath, int error, int64_t limitSeconds) {
  if (error == 0) return "";
  if (error == ENOENT) return "Volume handle directory does not exist";
  if (error == support::kNoAnswer) return NoAnswerText("stat", mountPath, limitSeconds);
  return "Failed to open path to CSI mount path, " + support::PathErrorText("stat", mountPath, error);
}

VolumeHealthSettings SettingsFromOptions() {
  return {.nodeName = ownNodeName,
          .pluginRoot = varLibKubeletPath + csiPVPluginPath,
          .usedWarning = usedPctWarning,
          .usedCritical = usedPctCritical,
          .statfsTimeoutSeconds = statfsTimeoutSeconds,
          .verbose = Verbose};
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
      index[data->VolumeHandle] = volumePath;
    }
  }
  return index;
}

icinga2::SubjectReport JudgeVolume(const kube::VolumeAttachment& attachment, const kube::PersistentVolume& volume,
                                   const VolumeHandleDict& index, const VolumeHealthSettings& settings,
                                   const support::FileSystem& files) {
  const std::string volumeMode = volume.volumeMode.value_or(kDefaultVolumeMode);
  const kube::ClaimRef claim = volume.claimRef.value_or(kube::ClaimRef{});
  std::string mountPath = settings.pluginRoot + "/pv/" + volume.name + "/globalmount";
  std::string fsType;
  std::string problem;
  if (volume.csi) {
    fsType = volume.csi->fsType;
    const std::string& handle = volume.csi->volumeHandle;
    if (handle.empty()) {
      problem = "Volume handle not specified";
    } else {
      const auto found = index.find(handle);
      if (found != index.end()) mountPath = found->second + "/globalmount/" + handle;
      int error = files.Stat(mountPath).error;
      if (found != index.end() && error == ENOENT) {
        // Current kubelets stage the volume at the folder's globalmount itself, with no
        // handle below it; the handle's path still wins wherever it exists.
        const std::string staging = found->second + "/globalmount";
        if (int stagingError = files.Stat(staging).error; stagingError != ENOENT) {
          mountPath = staging;
          error = stagingError;
        }
      }
      problem = MountPathProblem(mountPath, error, settings.statfsTimeoutSeconds);
    }
  }

  icinga2::SubjectReport line{.Name = volume.name, .Type = "VolumeHealth", .Namespace = claim.namespace_};
  line.Description = support::Sprintf(
      "Namespace: %s\nPVC: %s\nNode: %s\nMountPath: %s\nVolume Mode: %s\nFSType: %s\nAttachmentName: %s",
      claim.namespace_.c_str(), claim.name.c_str(), settings.nodeName.c_str(), mountPath.c_str(), volumeMode.c_str(),
      fsType.c_str(), attachment.name.c_str());

  if (!problem.empty()) {
    line.IC2Status = icinga2::STATUS_CRITICAL;
    line.Summary = problem;
    return line;
  }
  if (!volume.csi || volumeMode != kDefaultVolumeMode) {
    line.IC2Status = icinga2::STATUS_UNKNOWN;
    line.Summary = support::Sprintf("Volume type not supported or missing .Spec.CSI data, storageClassName: %s",
                                    volume.storageClassName.c_str());
    return line;
  }
  support::FileSystemStats stats;
  if (int error = files.StatFileSystem(mountPath, stats); error != 0) {
    line.IC2Status = icinga2::STATUS_CRITICAL;
    line.Summary = error == support::kNoAnswer ? NoAnswerText("statfs", mountPath, settings.statfsTimeoutSeconds)
                                               : "Disk stat failed with err: " + support::ErrnoText(error);
    return line;
  }
  UsageJudgement usage = JudgeUsage(stats, settings.usedWarning, settings.usedCritical, settings.verbose);
  line.IC2Status = usage.status;
  line.Summary = std::move(usage.summary);
  line.Description += usage.descriptionTail;
  for (const auto& [what, pct] : {std::pair{"space", usage.spaceUsedPct}, std::pair{"inodes", usage.inodesUsedPct}}) {
    if (pct != pct) continue;  // NaN: no figure to graph
    line.Perfdata.push_back({.label = claim.namespace_ + "/" + claim.name + " " + what,
                             .value = icinga2::PerfdataNumber(pct),
                             .unit = "%",
                             .warning = std::to_string(settings.usedWarning),
                             .critical = std::to_string(settings.usedCritical),
                             .min = "0",
                             .max = "100"});
  }
  return line;
}

void RegisterCheckVolumeHealthCmd(cli::Command& checkCmd) {
  cli::Command& command = AddCheckCommand(checkCmd, "volumehealth", CheckVolumeHealth);
  command.AddStringOption("nodeName", "", "", "the node this check is running on", &ownNodeName);
  command.AddStringOption("varPath", "", "/var/lib/kubelet", "the path to /var/lib/kubelet to check",
                          &varLibKubeletPath);
  command.AddStringOption("csiPVPluginPath", "", "/plugins/kubernetes.io/csi", "plugin path infix", &csiPVPluginPath);
  command.AddIntOption("usedWarning", "", 80, "free disk warning threshold in percent", &usedPctWarning);
  command.AddIntOption("usedCritical", "", 90, "free disk critical threshold in percent", &usedPctCritical);
  command.AddIntOption("statfsTimeout", "", 10, "the time limit in seconds for stat and statfs of each volume mount",
                       &statfsTimeoutSeconds);
  command.MarkOptionRequired("nodeName");
}

void CheckVolumeHealth(common::CheckDataContainer& container) {
  if (statfsTimeoutSeconds < 1)
    EndRunWithError(support::Sprintf("invalid value %lld for --statfsTimeout: must be at least 1 second",
                                     static_cast<long long>(statfsTimeoutSeconds)));
  auto checkReport = NewCheckReport("VolumeHealth");
  const VolumeHealthSettings settings = SettingsFromOptions();
  const support::DiskFileSystem disk(
      std::chrono::seconds(10), std::chrono::seconds(std::min(settings.statfsTimeoutSeconds, kLongestLimitSeconds)));
  const auto attachments = container.Client->ListVolumeAttachments();
  const VolumeHandleDict index = buildVolumeHandleDict(settings.pluginRoot, disk);
  for (const auto& attachment : attachments) {
    if (attachment.nodeName != settings.nodeName || !attachment.attached) continue;
    // An inline volume source names no persistent volume to look up.
    if (!attachment.persistentVolumeName) continue;
    const kube::PersistentVolume volume = container.Client->GetPersistentVolume(*attachment.persistentVolumeName);
    if (volume.phase != "Bound") continue;
    if (!container.Namespaces.IncludesClaimIn(volume.claimRef ? volume.claimRef->namespace_ : "")) continue;
    WaitingFor("the file system of volume " + volume.name);
    checkReport->AddJudged(JudgeVolume(attachment, volume, index, settings, disk), true);
    WaitingFor("the API server");
  }
  container.GetReport().AddCheckReport(std::move(checkReport));
}

}  // namespace commands
