/*
 * Checks the CSI volumes attached to one node by looking at their mounts on the local disk.
 * CheckVolumeHealth copies the command options into a settings object, indexes the volume handles
 * below the plugin root once, and then fetches the PersistentVolume behind each attachment that
 * concerns this node. JudgeVolume finds the mount path and reports a problem with it, or lets
 * MeasureFileSystem compare space and inode usage with the thresholds. File-system calls go
 * through a FileSystem object with time limits, so a mount that hangs becomes a critical line.
 */
#include "commands/check_volume_health.h"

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
constexpr const char* kBlockVolumeMode = "Block";

// What a file-system call on path that gave no answer in time says.
std::string NoAnswerText(const char* call, const std::string& path, int64_t limitSeconds) {
  return support::Sprintf("%s %s: no answer within %lld s", call, path.c_str(), static_cast<long long>(limitSeconds));
}

// Empty when the mount path's stat gave no error, otherwise the reason it cannot be queried.
std::string MountPathProblem(const MountPath& mount, int64_t limitSeconds) {
  // The empty string is the signal JudgeVolume relies on to go on to measuring.
  if (mount.error == 0) return "";
  if (mount.error == ENOENT) return "Volume handle directory does not exist";
  // kNoAnswer stands for a call that ran out of time and is no real errno, so it needs its own
  // text.
  if (mount.error == support::kNoAnswer) return NoAnswerText("stat", mount.path, limitSeconds);
  return "Failed to open path to CSI mount path, " + support::PathErrorText("stat", mount.path, mount.error);
}

// Space and inodes of the file system at mountPath against the thresholds: the line's status,
// summary, the figures added to its description, and their performance data.
void MeasureFileSystem(icinga2::SubjectReport& line, const std::string& mountPath, const kube::ClaimRef& claim,
                       const VolumeHealthSettings& settings, const support::FileSystem& files) {
  support::FileSystemStats stats;
  // stats is used only after a zero return; on failure the line goes out without performance data.
  if (int error = files.StatFileSystem(mountPath, stats); error != 0) {
    line.IC2Status = icinga2::STATUS_CRITICAL;
    line.Summary = error == support::kNoAnswer ? NoAnswerText("statfs", mountPath, settings.statfsTimeoutSeconds)
                                               : "Disk stat failed with err: " + support::ErrnoText(error);
    return;
  }
  UsageJudgement usage = JudgeUsage(stats, settings.usedWarning, settings.usedCritical, settings.verbose);
  line.IC2Status = usage.status;
  // Only the summary is moved out of usage; its other members are still read below.
  line.Summary = std::move(usage.summary);
  line.Description += usage.descriptionTail;
  // Yields up to two figures per volume, labelled by claim rather than by volume, such as
  // "shop/data space" and "shop/data inodes".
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
}

VolumeHealthSettings SettingsFromOptions() {
  // Reads the option variables, so it has to run after the command line is parsed. The two path
  // parts are joined without a separator, which means csiPVPluginPath must begin with a slash.
  return {.nodeName = ownNodeName,
          .pluginRoot = varLibKubeletPath + csiPVPluginPath,
          .usedWarning = usedPctWarning,
          .usedCritical = usedPctCritical,
          .statfsTimeoutSeconds = statfsTimeoutSeconds,
          .verbose = Verbose};
}

}  // namespace

icinga2::SubjectReport JudgeVolume(const kube::VolumeAttachment& attachment, const kube::PersistentVolume& volume,
                                   const VolumeHandleDict& index, const VolumeHealthSettings& settings,
                                   const support::FileSystem& files) {
  const std::string volumeMode = volume.volumeMode.value_or(kDefaultVolumeMode);
  // An unclaimed volume gets an empty claim, which leaves Namespace and PVC blank in the
  // description.
  const kube::ClaimRef claim = volume.claimRef.value_or(kube::ClaimRef{});
  // With the default options and a volume named pv1 this is
  // /var/lib/kubelet/plugins/kubernetes.io/csi/pv/pv1/globalmount. It is what the description
  // shows unless FindMountPath replaces it.
  MountPath mount{.path = settings.pluginRoot + "/pv/" + volume.name + "/globalmount"};
  std::string fsType;
  std::string problem;
  if (volume.csi) {
    fsType = volume.csi->fsType;
    // Tested before the volume mode, so a block volume without a handle is critical too.
    if (volume.csi->volumeHandle.empty()) {
      problem = "Volume handle not specified";
    } else {
      mount = FindMountPath(volume.csi->volumeHandle, mount.path, index, files);
      // The kubelet keeps block volumes under volumeDevices/, never at a mount path, so
      // their path says nothing; their mode alone decides.
      if (volumeMode != kBlockVolumeMode) problem = MountPathProblem(mount, settings.statfsTimeoutSeconds);
    }
  }

  icinga2::SubjectReport line{.Name = volume.name, .Type = "VolumeHealth", .Namespace = claim.namespace_};
  line.Description = support::Sprintf(
      "Namespace: %s\nPVC: %s\nNode: %s\nMountPath: %s\nVolume Mode: %s\nFSType: %s\nAttachmentName: %s",
      claim.namespace_.c_str(), claim.name.c_str(), settings.nodeName.c_str(), mount.path.c_str(), volumeMode.c_str(),
      fsType.c_str(), attachment.name.c_str());

  // A known problem takes precedence, which keeps statfs away from a path whose stat has just
  // failed or hung.
  if (!problem.empty()) {
    line.IC2Status = icinga2::STATUS_CRITICAL;
    line.Summary = problem;
  } else if (volume.csi && volumeMode == kDefaultVolumeMode) {
    MeasureFileSystem(line, mount.path, claim, settings, files);
  } else {
    // Reached by volumes without CSI data and by block volumes with a handle, neither of which has
    // a mount to measure here.
    line.IC2Status = icinga2::STATUS_UNKNOWN;
    line.Summary = support::Sprintf("Volume type not supported or missing .Spec.CSI data, storageClassName: %s",
                                    volume.storageClassName.c_str());
  }
  return line;
}

void RegisterCheckVolumeHealthCmd(cli::Command& checkCmd) {
  // The returned command is extended with options bound to shared variables, which
  // SettingsFromOptions reads later.
  cli::Command& command = AddCheckCommand(checkCmd, "volumehealth", CheckVolumeHealth);
  command.AddStringOption("nodeName", "", "", "the node this check is running on", &ownNodeName);
  command.AddStringOption("varPath", "", "/var/lib/kubelet", "the path to /var/lib/kubelet to check",
                          &varLibKubeletPath);
  command.AddStringOption("csiPVPluginPath", "", "/plugins/kubernetes.io/csi", "plugin path infix", &csiPVPluginPath);
  command.AddIntOption("usedWarning", "", 80, "free disk warning threshold in percent", &usedPctWarning);
  command.AddIntOption("usedCritical", "", 90, "free disk critical threshold in percent", &usedPctCritical);
  command.AddIntOption("statfsTimeout", "", 10, "the time limit in seconds for stat and statfs of each volume mount",
                       &statfsTimeoutSeconds);
  // The node name selects the attachments to check and has no useful default.
  command.MarkOptionRequired("nodeName");
}

void CheckVolumeHealth(common::CheckDataContainer& container) {
  // Checked before the first API request and before the value is used as a time limit.
  if (statfsTimeoutSeconds < 1)
    EndRunWithError(support::Sprintf("invalid value %lld for --statfsTimeout: must be at least 1 second",
                                     static_cast<long long>(statfsTimeoutSeconds)));
  auto checkReport = NewCheckReport("VolumeHealth");
  // Has to precede the loop, where Namespaces decides which claims count.
  container.ReadNamedNamespaces(*checkReport);
  const VolumeHealthSettings settings = SettingsFromOptions();
  // The option is capped at kLongestLimitSeconds before it becomes a limit for the disk calls.
  const support::DiskFileSystem disk(
      std::chrono::seconds(10), std::chrono::seconds(std::min(settings.statfsTimeoutSeconds, kLongestLimitSeconds)));
  const auto attachments = container.Client->ListVolumeAttachments();
  // Built once and shared by all volumes, so the plugin directory is not searched again for each
  // attachment.
  const VolumeHandleDict index = buildVolumeHandleDict(settings.pluginRoot, disk);
  for (const auto& attachment : attachments) {
    // These cheap tests come first because the lookup below costs one API request per attachment.
    if (attachment.nodeName != settings.nodeName || !attachment.attached) continue;
    // An inline volume source names no persistent volume to look up.
    if (!attachment.persistentVolumeName) continue;
    const kube::PersistentVolume volume = container.Client->GetPersistentVolume(*attachment.persistentVolumeName);
    // Skips volumes that hold no live claim, such as released ones still attached.
    if (volume.phase != "Bound") continue;
    if (!container.Namespaces.IncludesClaimIn(volume.claimRef ? volume.claimRef->namespace_ : "")) continue;
    // Names what the run is now waiting for. The label is set only after the last continue and
    // reset after the judgement, so the next lookup is not blamed on a file system.
    WaitingFor("the file system of volume " + volume.name);
    // Passes true instead of IncludeOk, so healthy volumes are handed over as wanted whatever that
    // option says.
    checkReport->AddJudged(JudgeVolume(attachment, volume, index, settings, disk), true);
    WaitingFor("the API server");
  }
  container.GetReport().AddCheckReport(std::move(checkReport));
}

}  // namespace commands
