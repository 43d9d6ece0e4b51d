/*
 * Checks how JudgeVolume turns an attachment, its persistent volume, an index from volume handle
 * to directory, and the settings into one result line. A MemoryFileSystem stands in for the node's
 * disk: a test registers directories, figures and errors on it first, then calls JudgeVolume, then
 * compares status, summary and description. Several tests also compare the log of stat and statfs
 * calls, so asking the disk too much or in another order fails them. The helpers build one
 * consistent volume, claim and node, and each test alters only the part it is about.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <map>

#include "commands/check_volume_health.h"
#include "kube/api/objects.h"
#include "memory_file_system.h"

using commands::JudgeVolume;
using commands::VolumeHealthSettings;
using testing_files::MemoryFileSystem;

namespace {

// Each expected mount path below is built from this prefix, and Settings hands the same one to
// JudgeVolume as pluginRoot, so the two agree.
const char* kRoot = "/var/lib/kubelet/plugins/kubernetes.io/csi";

kube::VolumeAttachment Attachment() {
  return {.name = "csi-abc", .nodeName = "node-1", .persistentVolumeName = "pv-1", .attached = true};
}

// Carries a claim, a CSI source and a mode by default; tests for volumes lacking one of them reset
// that field afterwards. An empty handle still leaves the CSI source present, which is a different
// case from having no source at all.
kube::PersistentVolume CsiVolume(const std::string& handle = "vol-1", const std::string& mode = "Filesystem") {
  return {.name = "pv-1",
          .phase = "Bound",
          .claimRef = kube::ClaimRef{.namespace_ = "shop", .name = "data-db-0"},
          .csi = kube::CsiSource{.volumeHandle = handle, .fsType = "ext4"},
          .volumeMode = mode,
          .storageClassName = "fast"};
}

// Usage limits are percentages: 80 for a warning and 90 for critical. Tests that depend on the
// time limit set statfsTimeoutSeconds themselves.
VolumeHealthSettings Settings(bool verbose = false) {
  return {.nodeName = "node-1", .pluginRoot = kRoot, .usedWarning = 80, .usedCritical = 90, .verbose = verbose};
}

// Builds the part of the description that is present whatever the outcome. It ends without a line
// break, because usage lines, when there are any, are appended with a leading one.
std::string BaseDescription(const std::string& mountPath, const std::string& mode = "Filesystem",
                            const std::string& fsType = "ext4") {
  return "Namespace: shop\nPVC: data-db-0\nNode: node-1\nMountPath: " + mountPath + "\nVolume Mode: " + mode +
         "\nFSType: " + fsType + "\nAttachmentName: csi-abc";
}

}  // namespace

TEST(JudgeVolume, MeasuresAFileSystemVolumeAtItsIndexedMountPath) {
  const std::string volumeDir = std::string(kRoot) + "/driver-a/d1f3";
  // For an indexed handle the path is the indexed directory, then globalmount, then the handle
  // itself.
  const std::string mountPath = volumeDir + "/globalmount/vol-1";
  MemoryFileSystem disk;
  disk.AddDirectory(mountPath);
  // 500 of 1000 blocks are available, so 50.00% is used, and 1 of 100 inodes is taken, so 1.00%.
  // The whole volume is 1000 * 4096 = 4,096,000 bytes, which is why the sizes round to 0.00/0.00
  // GB.
  disk.SetFileSystemStats(mountPath, {.Bsize = 4096, .Blocks = 1000, .Bavail = 500, .Files = 100, .Ffree = 99});

  auto line = JudgeVolume(Attachment(), CsiVolume(), {{"vol-1", volumeDir}}, Settings(), disk);
  EXPECT_EQ(line.Name, "pv-1");
  EXPECT_EQ(line.Type, "VolumeHealth");
  EXPECT_EQ(line.Namespace, "shop");
  EXPECT_EQ(line.IC2Status, icinga2::STATUS_OK);
  EXPECT_EQ(line.Summary, "Volume usage is OK. Used disk 50.00%, Inodes: 1.00%");
  EXPECT_EQ(line.Description, BaseDescription(mountPath) + "\nUsage: 50.00%, 0.00/0.00 GB\nInodes: 1.00%, 99/100");
  // The path is examined with stat before statfs measures it, and neither is asked twice.
  EXPECT_EQ(disk.Asked(), (std::vector<std::string>{"stat " + mountPath, "statfs " + mountPath}));

  // The verbose text must extend the plain one, so everything before the raw figures has to stay
  // identical.
  auto verbose = JudgeVolume(Attachment(), CsiVolume(), {{"vol-1", volumeDir}}, Settings(true), disk);
  EXPECT_TRUE(verbose.Description.starts_with(line.Description + "\nRaw Statfs: {Type:0 Bsize:4096 Blocks:1000 "))
      << verbose.Description;
}

// Covers the outcomes that end before usage is computed. A missing handle is decided first,
// without touching the disk; next comes stat, whose result is ignored for a Block volume; statfs
// runs only for a Filesystem volume whose stat succeeded. The description keeps its full base part
// in each row, including the mount path that was tried.
TEST(JudgeVolume, OutcomesForVolumesThatCannotBeMeasured) {
  // The path used when the index has no entry for the handle: it is made from the volume's name,
  // pv-1, instead of the handle.
  const std::string defaultPath = std::string(kRoot) + "/pv/pv-1/globalmount";
  struct Case {
    const char* what;
    kube::PersistentVolume volume;
    // Zero leaves the call succeeding; other values are errno codes. ENOENT gets a wording of its
    // own, while EACCES and ENOTDIR are reported with the path and the error text.
    int statError;
    int statfsError;
    icinga2::Status status;
    std::string summary;
    std::string description;
    // The exact calls expected, in order. An empty list proves that the verdict was reached
    // without the disk.
    std::vector<std::string> asked;
  } cases[] = {
      {"handle not in the index",
       CsiVolume("vol-x"),
       ENOENT,
       0,
       icinga2::STATUS_CRITICAL,
       "Volume handle directory does not exist",
       BaseDescription(defaultPath),
       {"stat " + defaultPath}},
      {"mount path unreadable",
       CsiVolume("vol-x"),
       EACCES,
       0,
       icinga2::STATUS_CRITICAL,
       "Failed to open path to CSI mount path, stat " + defaultPath + ": permission denied",
       BaseDescription(defaultPath),
       {"stat " + defaultPath}},
      {"a path component is a file",
       CsiVolume("vol-x"),
       ENOTDIR,
       0,
       icinga2::STATUS_CRITICAL,
       "Failed to open path to CSI mount path, stat " + defaultPath + ": not a directory",
       BaseDescription(defaultPath),
       {"stat " + defaultPath}},
      {"empty handle: nothing is asked",
       CsiVolume(""),
       0,
       0,
       icinga2::STATUS_CRITICAL,
       "Volume handle not specified",
       BaseDescription(defaultPath),
       {}},
      {"statfs fails",
       CsiVolume("vol-x"),
       0,
       EIO,
       icinga2::STATUS_CRITICAL,
       "Disk stat failed with err: input/output error",
       BaseDescription(defaultPath),
       {"stat " + defaultPath, "statfs " + defaultPath}},
      {"block volume present",
       CsiVolume("vol-x", "Block"),
       0,
       0,
       icinga2::STATUS_UNKNOWN,
       "Volume type not supported or missing .Spec.CSI data, storageClassName: fast",
       BaseDescription(defaultPath, "Block"),
       {"stat " + defaultPath}},
      {"block volume missing: the mode decides, not the path",
       CsiVolume("vol-x", "Block"),
       ENOENT,
       0,
       icinga2::STATUS_UNKNOWN,
       "Volume type not supported or missing .Spec.CSI data, storageClassName: fast",
       BaseDescription(defaultPath, "Block"),
       {"stat " + defaultPath}},
      {"block volume on a path that cannot be examined",
       CsiVolume("vol-x", "Block"),
       EACCES,
       0,
       icinga2::STATUS_UNKNOWN,
       "Volume type not supported or missing .Spec.CSI data, storageClassName: fast",
       BaseDescription(defaultPath, "Block"),
       {"stat " + defaultPath}},
      {"block volume without a handle",
       CsiVolume("", "Block"),
       0,
       0,
       icinga2::STATUS_CRITICAL,
       "Volume handle not specified",
       BaseDescription(defaultPath, "Block"),
       {}},
  };
  for (auto& c : cases) {
    MemoryFileSystem disk;
    // The directory exists in each case, so a failing stat comes only from the error injected
    // next.
    disk.AddDirectory(defaultPath);
    if (c.statError != 0) disk.FailStat(defaultPath, c.statError);
    if (c.statfsError != 0) disk.SetFileSystemStats(defaultPath, {}, c.statfsError);
    // The index knows only vol-1, so rows with vol-x take the default path. /elsewhere must not
    // turn up in any result.
    auto line = JudgeVolume(Attachment(), c.volume, {{"vol-1", "/elsewhere"}}, Settings(), disk);
    EXPECT_EQ(line.IC2Status, c.status) << c.what;
    EXPECT_EQ(line.Summary, c.summary) << c.what;
    EXPECT_EQ(line.Description, c.description) << c.what;
    EXPECT_EQ(disk.Asked(), c.asked) << c.what;
  }
}

// A volume without a CSI source is unsupported, whereas a missing claim or mode only changes the
// text and the volume is still measured.
TEST(JudgeVolume, VolumesWithoutCsiOrWithoutOptionalFields) {
  const std::string defaultPath = std::string(kRoot) + "/pv/pv-1/globalmount";
  MemoryFileSystem disk;
  disk.AddDirectory(defaultPath);

  kube::PersistentVolume hostPath = CsiVolume();
  hostPath.csi.reset();
  // Leaves the summary ending right after its label, which shows that an empty class name is
  // printed as it is.
  hostPath.storageClassName = "";
  auto line = JudgeVolume(Attachment(), hostPath, {}, Settings(), disk);
  EXPECT_EQ(line.IC2Status, icinga2::STATUS_UNKNOWN);
  EXPECT_EQ(line.Summary, "Volume type not supported or missing .Spec.CSI data, storageClassName: ");
  // The file system type comes from the CSI source, so it is empty here, but the default mount
  // path is still reported.
  EXPECT_EQ(line.Description, BaseDescription(defaultPath, "Filesystem", ""));
  EXPECT_TRUE(disk.Asked().empty());

  // No claim reference: empty namespace and claim; no mode: a file system, as the API implies.
  kube::PersistentVolume bare = CsiVolume();
  bare.claimRef.reset();
  bare.volumeMode.reset();
  // With an empty index even vol-1 resolves to the default path, which is the directory registered
  // above.
  line = JudgeVolume(Attachment(), bare, {}, Settings(), disk);
  EXPECT_EQ(line.Namespace, "");
  EXPECT_EQ(line.IC2Status, icinga2::STATUS_OK);
  EXPECT_TRUE(line.Description.starts_with("Namespace: \nPVC: \nNode: node-1\nMountPath: " + defaultPath +
                                           "\nVolume Mode: Filesystem\n"))
      << line.Description;
}

// An indexed handle has two candidate paths. The staging folder is tried only when the handle path
// does not exist; a refusal or a missing answer there ends the search. If both are absent, the
// handle path is the one reported.
TEST(JudgeVolume, HandlePathFirstThenTheKubeletsStagingFolder) {
  const std::string volumeDir = std::string(kRoot) + "/driver-a/d1f3";
  const std::string handlePath = volumeDir + "/globalmount/vol-1";
  const std::string staging = volumeDir + "/globalmount";
  const std::string defaultPath = std::string(kRoot) + "/pv/pv-1/globalmount";
  const std::string missing = "Volume handle directory does not exist";
  const std::string ok = "Volume usage is OK. Used disk 50.00%, Inodes: 1.00%";
  struct Case {
    const char* what;
    std::vector<std::string> directories;
    // Errors to inject per path. A path in neither this map nor the directories is simply absent,
    // which is what sends the search on to the staging folder.
    std::map<std::string, int> statErrors;
    std::string mountPath;
    std::string summary;
  } cases[] = {
      {"handle layout", {handlePath}, {}, handlePath, ok},
      {"staging layout", {staging}, {}, staging, ok},
      {"both: the handle path wins", {handlePath, staging}, {}, handlePath, ok},
      {"neither", {volumeDir}, {}, handlePath, missing},
      {"handle path unreadable: no fallback",
       {handlePath, staging},
       {{handlePath, EACCES}},
       handlePath,
       "Failed to open path to CSI mount path, stat " + handlePath + ": permission denied"},
      {"staging folder unreadable",
       {staging},
       {{staging, EACCES}},
       staging,
       "Failed to open path to CSI mount path, stat " + staging + ": permission denied"},
      {"handle path on a hung mount",
       {handlePath},
       {{handlePath, support::kNoAnswer}},
       handlePath,
       "stat " + handlePath + ": no answer within 7 s"},
      {"staging folder on a hung mount",
       {staging},
       {{staging, support::kNoAnswer}},
       staging,
       "stat " + staging + ": no answer within 7 s"},
  };
  VolumeHealthSettings settings = Settings();
  // The limit appears in the expected text as "no answer within 7 s", for a hung stat as well as
  // for statfs.
  settings.statfsTimeoutSeconds = 7;
  for (const auto& c : cases) {
    MemoryFileSystem disk;
    disk.AddDirectory(defaultPath);  // never the path of an indexed handle
    for (const auto& directory : c.directories) {
      disk.AddDirectory(directory);
      disk.SetFileSystemStats(directory, {.Bsize = 4096, .Blocks = 1000, .Bavail = 500, .Files = 100, .Ffree = 99});
    }
    // An injected error applies even though the directory was registered above, so a row can
    // describe a path that exists but cannot be examined.
    for (const auto& [path, error] : c.statErrors) disk.FailStat(path, error);
    auto line = JudgeVolume(Attachment(), CsiVolume(), {{"vol-1", volumeDir}}, settings, disk);
    EXPECT_EQ(line.Summary, c.summary) << c.what;
    // Compares only the beginning, because the measured rows go on with usage lines after the base
    // description.
    EXPECT_TRUE(line.Description.starts_with(BaseDescription(c.mountPath))) << c.what << "\n" << line.Description;
    EXPECT_EQ(line.IC2Status, c.summary == ok ? icinga2::STATUS_OK : icinga2::STATUS_CRITICAL) << c.what;
  }
}

// Here stat answers and only statfs hangs. The line is critical, names the call, path and limit,
// and carries no usage lines.
TEST(JudgeVolume, StatfsWithoutAnswerIsCriticalAndNamesTheLimit) {
  const std::string defaultPath = std::string(kRoot) + "/pv/pv-1/globalmount";
  MemoryFileSystem disk;
  disk.AddDirectory(defaultPath);
  disk.SetFileSystemStats(defaultPath, {}, support::kNoAnswer);
  // Several limits prove that the number in the summary is taken from the settings and is not
  // fixed text.
  for (int64_t limit : {1, 10, 300}) {
    VolumeHealthSettings settings = Settings();
    settings.statfsTimeoutSeconds = limit;
    auto line = JudgeVolume(Attachment(), CsiVolume("vol-x"), {}, settings, disk);
    EXPECT_EQ(line.IC2Status, icinga2::STATUS_CRITICAL);
    EXPECT_EQ(line.Summary, "statfs " + defaultPath + ": no answer within " + std::to_string(limit) + " s");
    EXPECT_EQ(line.Description, BaseDescription(defaultPath));
  }
}
