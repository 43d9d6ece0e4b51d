// The volume health check on a kubelet folder built by the test: volumes are tmpfs mounts of
// a fixed size and inode count in a private mount namespace, so every figure is exact.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "hung_mount.h"
#include "mount_namespace.h"
#include "process.h"
#include "scratch_files.h"
#include "simcluster.h"

namespace fs = std::filesystem;

namespace {

// The scenarios volumehealth*.json hold Longhorn volumes pv-<case> (ext4, class longhorn, Bound,
// claimed as shop/data-pv-<case>) attached to node-1; pv-block-device is a raw-block one (class
// longhorn-block, no file system type).

class VolumeHealthCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!e2e::EnterPrivateMountNamespace(why)) GTEST_SKIP() << why;
    kubelet_ = kubeletDir_.emplace("orvasse-kubelet").path();
    // The whole folder on a scratch tmpfs: one unmount takes every volume along.
    e2e::MountTmpfs(kubelet_, 64 << 20, 10000);
    root_ = kubelet_ + "/plugins/kubernetes.io/csi";
    fs::create_directories(root_);
    pageSize_ = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
  }

  void TearDown() override {
    if (kubelet_.empty()) return;
    e2e::Unmount(kubelet_);
  }

  // A volume file system at path: blocks pages of space and inodes inodes (0: no inode
  // count), of which usedBlocks and usedInodes are taken (the root folder is one inode).
  void VolumeFileSystem(const std::string& path, uint64_t blocks, uint64_t inodes, uint64_t usedBlocks,
                        uint64_t usedInodes) {
    fs::create_directories(path);
    e2e::MountTmpfs(path, blocks * pageSize_, inodes);
    uint64_t files = 0;
    if (usedBlocks > 0) {
      std::ofstream(path + "/data", std::ios::binary) << std::string(usedBlocks * pageSize_, 'x');
      ++files;
    }
    for (; files + 1 < usedInodes; ++files) std::ofstream(path + "/f" + std::to_string(files));
    struct statfs st {};
    ASSERT_EQ(statfs(path.c_str(), &st), 0);
    ASSERT_EQ(st.f_blocks - st.f_bavail, usedBlocks) << path;
    ASSERT_EQ(st.f_files - st.f_ffree, inodes == 0 ? 0 : usedInodes) << path;
  }

  void VolData(const std::string& volumeDir, const std::string& handle) {
    fs::create_directories(volumeDir);
    std::ofstream(volumeDir + "/vol_data.json")
        << R"({"driverName":"driver.longhorn.io","volumeHandle":")" + handle + R"("})";
  }

  std::string DefaultPath(const std::string& volume) const { return root_ + "/pv/" + volume + "/globalmount"; }

  // A block volume as the kubelet keeps it: never a mount path, but its vol_data.json under
  // volumeDevices/{volume}/data, its staging folder, and the device bound for one pod at the
  // global map path and the publish path (plain files here).
  void BlockVolumeDevices(const std::string& volume, const std::string& handle) {
    const std::string devices = root_ + "/volumeDevices";
    const std::string pod = "3c9a5e71-0d2b-4f86-a1c4-7e5b9d20f318";
    fs::create_directories(devices + "/" + volume + "/data");
    std::ofstream(devices + "/" + volume + "/data/vol_data.json")
        << R"({"attachmentID":"csi-0c41","driverName":"driver.longhorn.io","nodeName":"node-1","specVolID":")" +
               volume + R"(","volumeHandle":")" + handle + R"("})";
    fs::create_directories(devices + "/" + volume + "/dev");
    std::ofstream(devices + "/" + volume + "/dev/" + pod);
    fs::create_directories(devices + "/staging/" + volume);
    fs::create_directories(devices + "/publish/" + volume);
    std::ofstream(devices + "/publish/" + volume + "/" + pod);
  }

  // The volumes of volumehealth-layouts.json but pv-hung: pv-handle as older kubelets mount
  // it (the handle's folder below globalmount), pv-staging as current ones do (globalmount
  // itself), pv-both with both, where the handle's path wins.
  void MountLayouts() {
    const std::string driver = root_ + "/driver.longhorn.io";
    VolData(driver + "/h1", "vol-handle");
    VolumeFileSystem(driver + "/h1/globalmount/vol-handle", 100, 100, 10, 10);
    VolData(driver + "/s1", "vol-staging");
    VolumeFileSystem(driver + "/s1/globalmount", 100, 100, 20, 20);
    VolData(driver + "/b1", "vol-both");
    VolumeFileSystem(driver + "/b1/globalmount", 100, 100, 95, 10);
    VolumeFileSystem(driver + "/b1/globalmount/vol-both", 100, 100, 30, 30);
  }

  // The lines MountLayouts gives, all OK.
  std::string LayoutLines() const {
    const std::string driver = root_ + "/driver.longhorn.io";
    return Line("Ok", "pv-handle", "Volume usage is OK. Used disk 10.00%, Inodes: 10.00%",
                driver + "/h1/globalmount/vol-handle", "va-handle",
                "\n  - Usage: 10.00%, 0.00/0.00 GB\n  - Inodes: 10.00%, 90/100") +
           Line("Ok", "pv-staging", "Volume usage is OK. Used disk 20.00%, Inodes: 20.00%", driver + "/s1/globalmount",
                "va-staging", "\n  - Usage: 20.00%, 0.00/0.00 GB\n  - Inodes: 20.00%, 80/100") +
           Line("Ok", "pv-both", "Volume usage is OK. Used disk 30.00%, Inodes: 30.00%",
                driver + "/b1/globalmount/vol-both", "va-both",
                "\n  - Usage: 30.00%, 0.00/0.00 GB\n  - Inodes: 30.00%, 70/100");
  }

  e2e::ProcessResult Check(const e2e::SimCluster& sim, std::vector<std::string> args,
                           const std::vector<std::string>& prefix = {}) {
    std::vector<std::string> argv = prefix;
    argv.push_back(e2e::OrvasseBinary());
    for (std::string word : {"check", "volumehealth", "--kubeconfig"}) argv.push_back(word);
    argv.push_back(sim.kubeconfig());
    argv.insert(argv.end(), args.begin(), args.end());
    e2e::ProcessOptions options;
    options.extraEnv["HOME"] = "/nonexistent";
    options.timeout = std::chrono::seconds(30);  // far beyond every limit the tests set
    return e2e::RunProcess(argv, options);
  }

  // One volume's line and its description as the text output shows them.
  std::string Line(const std::string& status, const std::string& volume, const std::string& summary,
                   const std::string& mountPath, const std::string& attachment, const std::string& tail = "",
                   const std::string& mode = "Filesystem", const std::string& fsType = "ext4",
                   const std::string& ns = "shop", const std::string& claim = "") const {
    std::string claimName = claim.empty() && ns == "shop" ? "data-" + volume : claim;
    std::string name = ns.empty() ? volume : ns + "/" + volume;
    return "\n> VolumeHealth " + name + " is " + status + ". " + summary + "\n  - Namespace: " + ns +
           "\n  - PVC: " + claimName + "\n  - Node: node-1\n  - MountPath: " + mountPath +
           "\n  - Volume Mode: " + mode + "\n  - FSType: " + fsType + "\n  - AttachmentName: " + attachment + tail;
  }

  std::optional<testing_files::ScratchDir> kubeletDir_;
  std::string kubelet_;
  std::string root_;
  uint64_t pageSize_ = 4096;
};

TEST_F(VolumeHealthCheck, JudgesEveryBoundVolumeAttachedToThisNode) {
  // Space and inodes against the default thresholds (80 and 90, strictly greater).
  VolumeFileSystem(DefaultPath("pv-ok"), 100, 100, 10, 10);
  VolumeFileSystem(DefaultPath("pv-space-80"), 100, 100, 80, 10);
  VolumeFileSystem(DefaultPath("pv-space-85"), 100, 100, 85, 10);
  VolumeFileSystem(DefaultPath("pv-space-90"), 100, 100, 90, 10);
  VolumeFileSystem(DefaultPath("pv-space-95"), 100, 100, 95, 10);
  VolumeFileSystem(DefaultPath("pv-inodes-85"), 100, 100, 10, 85);
  VolumeFileSystem(DefaultPath("pv-inodes-95"), 100, 100, 10, 95);
  // No inode count (judged by space alone), and no figures at all.
  VolumeFileSystem(DefaultPath("pv-no-inodes"), 100, 0, 50, 0);
  fs::create_directories(DefaultPath("pv-ramfs"));
  e2e::MountRamfs(DefaultPath("pv-ramfs"));
  // A path component that is a file, and an empty handle whose default path exists.
  std::ofstream(root_ + "/pv/pv-not-a-dir");
  fs::create_directories(DefaultPath("pv-empty-handle"));
  // Found in the index; duplicates (the last in name order wins); a driver folder that is a
  // symbolic link (not searched) and a volume entry that is one (searched).
  VolData(root_ + "/driver-a/d1f3", "vol-indexed");
  VolumeFileSystem(root_ + "/driver-a/d1f3/globalmount/vol-indexed", (1 << 30) / pageSize_, 1000, 1, 2);
  VolData(root_ + "/driver-a/aaa", "vol-dup");
  VolData(root_ + "/driver-a/mmm", "vol-dup");
  VolData(root_ + "/driver-b/zzz", "vol-dup");
  VolumeFileSystem(root_ + "/driver-b/zzz/globalmount/vol-dup", 100, 100, 20, 20);
  VolData(kubelet_ + "/elsewhere/driver/v1", "vol-linked-driver");
  fs::create_directories(kubelet_ + "/elsewhere/driver/v1/globalmount/vol-linked-driver");
  fs::create_directory_symlink(kubelet_ + "/elsewhere/driver", root_ + "/0-linked-driver");
  VolData(kubelet_ + "/elsewhere/v2", "vol-linked-entry");
  VolumeFileSystem(kubelet_ + "/elsewhere/v2/globalmount/vol-linked-entry", 100, 100, 30, 30);
  fs::create_directory_symlink(kubelet_ + "/elsewhere/v2", root_ + "/driver-b/linked-entry");
  // Block volumes: one whose default path exists, one with nothing on the node, and one laid
  // out as the kubelet lays it out.
  fs::create_directories(DefaultPath("pv-block"));
  BlockVolumeDevices("pv-block-device", "vol-block-device");

  e2e::SimCluster sim(e2e::SimCluster::ScenarioFile("volumehealth.json"));

  const std::string notSupported = "Volume type not supported or missing .Spec.CSI data, storageClassName: ";
  const std::string missing = "Volume handle directory does not exist";
  const std::string expected =
      "VolumeHealth is Critical" +
      Line("Warning", "pv-space-85", "Volume usage is warning. Usage: 85.00%, Inodes: 10.00%",
           DefaultPath("pv-space-85"), "va-03", "\n  - Usage: 85.00%, 0.00/0.00 GB\n  - Inodes: 10.00%, 90/100") +
      Line("Warning", "pv-space-90", "Volume usage is warning. Usage: 90.00%, Inodes: 10.00%",
           DefaultPath("pv-space-90"), "va-04", "\n  - Usage: 90.00%, 0.00/0.00 GB\n  - Inodes: 10.00%, 90/100") +
      Line("Critical", "pv-space-95", "Volume usage is critical. Usage: 95.00%, Inodes: 10.00%",
           DefaultPath("pv-space-95"), "va-05", "\n  - Usage: 95.00%, 0.00/0.00 GB\n  - Inodes: 10.00%, 90/100") +
      Line("Warning", "pv-inodes-85", "Volume usage is warning. Usage: 10.00%, Inodes: 85.00%",
           DefaultPath("pv-inodes-85"), "va-06", "\n  - Usage: 10.00%, 0.00/0.00 GB\n  - Inodes: 85.00%, 15/100") +
      Line("Critical", "pv-inodes-95", "Volume usage is critical. Usage: 10.00%, Inodes: 95.00%",
           DefaultPath("pv-inodes-95"), "va-07", "\n  - Usage: 10.00%, 0.00/0.00 GB\n  - Inodes: 95.00%, 5/100") +
      Line("Critical", "pv-missing", missing, DefaultPath("pv-missing"), "va-10") +
      Line("Critical", "pv-not-a-dir",
           "Failed to open path to CSI mount path, stat " + DefaultPath("pv-not-a-dir") + ": not a directory",
           DefaultPath("pv-not-a-dir"), "va-11") +
      Line("Critical", "pv-empty-handle", "Volume handle not specified", DefaultPath("pv-empty-handle"), "va-12") +
      Line("Critical", "pv-linked-driver", missing, DefaultPath("pv-linked-driver"), "va-15") +
      Line("Unknown", "pv-block", notSupported + "longhorn", DefaultPath("pv-block"), "va-17", "", "Block") +
      Line("Unknown", "pv-block-missing", notSupported + "longhorn", DefaultPath("pv-block-missing"), "va-18", "",
           "Block") +
      Line("Unknown", "pvc-34b80e20-bd11-42b1-9da8-b90c08fec26a", notSupported + "local-path",
           DefaultPath("pvc-34b80e20-bd11-42b1-9da8-b90c08fec26a"), "va-20", "", "Filesystem", "", "default",
           "data-postgres-0") +
      Line("Critical", "pv-bare", missing, DefaultPath("pv-bare"), "va-21", "", "Filesystem", "ext4", "", "") +
      Line("Unknown", "pv-block-device", notSupported + "longhorn-block", DefaultPath("pv-block-device"), "va-27", "",
           "Block", "") +
      // OK lines come after the problems, whatever --includeOk says.
      Line("Ok", "pv-ok", "Volume usage is OK. Used disk 10.00%, Inodes: 10.00%", DefaultPath("pv-ok"), "va-01",
           "\n  - Usage: 10.00%, 0.00/0.00 GB\n  - Inodes: 10.00%, 90/100") +
      Line("Ok", "pv-space-80", "Volume usage is OK. Used disk 80.00%, Inodes: 10.00%", DefaultPath("pv-space-80"),
           "va-02", "\n  - Usage: 80.00%, 0.00/0.00 GB\n  - Inodes: 10.00%, 90/100") +
      Line("Ok", "pv-no-inodes", "Volume usage is OK. Used disk 50.00%, Inodes: NaN%", DefaultPath("pv-no-inodes"),
           "va-08", "\n  - Usage: 50.00%, 0.00/0.00 GB\n  - Inodes: NaN%, 0/0") +
      Line("Ok", "pv-ramfs", "Volume usage is OK. Used disk NaN%, Inodes: NaN%", DefaultPath("pv-ramfs"), "va-09",
           "\n  - Usage: NaN%, 0.00/0.00 GB\n  - Inodes: NaN%, 0/0") +
      Line("Ok", "pv-indexed", "Volume usage is OK. Used disk 0.00%, Inodes: 0.20%",
           root_ + "/driver-a/d1f3/globalmount/vol-indexed", "va-13",
           "\n  - Usage: 0.00%, 0.00/1.00 GB\n  - Inodes: 0.20%, 998/1,000") +
      Line("Ok", "pv-dup", "Volume usage is OK. Used disk 20.00%, Inodes: 20.00%",
           root_ + "/driver-b/zzz/globalmount/vol-dup", "va-14",
           "\n  - Usage: 20.00%, 0.00/0.00 GB\n  - Inodes: 20.00%, 80/100") +
      Line("Ok", "pv-linked-entry", "Volume usage is OK. Used disk 30.00%, Inodes: 30.00%",
           root_ + "/driver-b/linked-entry/globalmount/vol-linked-entry", "va-16",
           "\n  - Usage: 30.00%, 0.00/0.00 GB\n  - Inodes: 30.00%, 70/100");

  for (const char* includeOk : {"", "--includeOk"}) {
    std::vector<std::string> args{"--nodeName", "node-1", "--varPath", kubelet_};
    if (*includeOk) args.push_back(includeOk);
    sim.ClearRequests();
    auto r = Check(sim, args);
    EXPECT_EQ(r.out, expected) << includeOk;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exitCode, 2);

    // One list, then one get per attached volume of this node, in list order.
    std::vector<std::string> requests{"/apis/storage.k8s.io/v1/volumeattachments"};
    for (const char* volume : {"pv-ok",
                               "pv-space-80",
                               "pv-space-85",
                               "pv-space-90",
                               "pv-space-95",
                               "pv-inodes-85",
                               "pv-inodes-95",
                               "pv-no-inodes",
                               "pv-ramfs",
                               "pv-missing",
                               "pv-not-a-dir",
                               "pv-empty-handle",
                               "pv-indexed",
                               "pv-dup",
                               "pv-linked-driver",
                               "pv-linked-entry",
                               "pv-block",
                               "pv-block-missing",
                               "pvc-edcbb6dc-c33a-4886-91c9-3b8ee1fdde32",
                               "pvc-34b80e20-bd11-42b1-9da8-b90c08fec26a",
                               "pv-bare",
                               "pv-block-device"})
      requests.push_back(std::string("/api/v1/persistentvolumes/") + volume);
    EXPECT_EQ(sim.RequestPaths(), requests);
  }
}

TEST_F(VolumeHealthCheck, ThresholdsPluginPathAndVerboseFigures) {
  // The plugin folder elsewhere: --varPath and --csiPVPluginPath are joined as they are.
  const std::string mountPath = kubelet_ + "/custom/csi/pv/pv-a/globalmount";
  VolumeFileSystem(mountPath, 100, 200, 60, 20);
  e2e::SimCluster sim(e2e::SimCluster::ScenarioFile("volumehealth-one-volume.json"));

  struct statfs st {};
  ASSERT_EQ(statfs(mountPath.c_str(), &st), 0);
  char raw[512];
  std::snprintf(raw, sizeof raw,
                "{Type:%ld Bsize:%ld Blocks:100 Bfree:40 Bavail:40 Files:200 Ffree:180 Fsid:{Val:[%d %d]} "
                "Namelen:%ld Frsize:%ld Flags:%ld Spare:[0 0 0 0]}",
                static_cast<long>(st.f_type), static_cast<long>(st.f_bsize), st.f_fsid.__val[0], st.f_fsid.__val[1],
                static_cast<long>(st.f_namelen), static_cast<long>(st.f_frsize), static_cast<long>(st.f_flags));
  const std::string tail = "\n  - Usage: 60.00%, 0.00/0.00 GB\n  - Inodes: 10.00%, 180/200";

  struct Case {
    std::vector<std::string> options;
    std::string out;
    int exitCode;
  } cases[] = {
      {{"--usedWarning", "50"},
       "VolumeHealth is Warning" +
           Line("Warning", "pv-a", "Volume usage is warning. Usage: 60.00%, Inodes: 10.00%", mountPath, "va-a", tail),
       1},
      {{"--usedWarning=5", "--usedCritical=0x3b"},  // 59
       "VolumeHealth is Critical" +
           Line("Critical", "pv-a", "Volume usage is critical. Usage: 60.00%, Inodes: 10.00%", mountPath, "va-a", tail),
       2},
      {{"--usedCritical", "60"},
       "VolumeHealth is Ok" +
           Line("Ok", "pv-a", "Volume usage is OK. Used disk 60.00%, Inodes: 10.00%", mountPath, "va-a", tail),
       0},
      {{"--usedWarning", "50", "--perfdata"},
       "VolumeHealth is Warning | examined=1;;;0 ok=0;;;0 warning=1;;;0 critical=0;;;0 unknown=0;;;0 "
       "'shop/data-pv-a space'=60%;50;90;0;100 'shop/data-pv-a inodes'=10%;50;90;0;100" +
           Line("Warning", "pv-a", "Volume usage is warning. Usage: 60.00%, Inodes: 10.00%", mountPath, "va-a", tail),
       1},
      // Only volumes claimed in the namespaces named and not excluded.
      {{"--namespace", "batch,shop", "--excludeNamespace", "s*"}, "VolumeHealth is Ok", 0},
      {{"--namespace", "batch"}, "VolumeHealth is Ok", 0},
      {{"-n", "shop"},
       "VolumeHealth is Ok" +
           Line("Ok", "pv-a", "Volume usage is OK. Used disk 60.00%, Inodes: 10.00%", mountPath, "va-a", tail),
       0},
      {{"-v"},
       "Preparing check data ...\nconverting check data for stdout ...\nVolumeHealth is Ok" +
           Line("Ok", "pv-a", "Volume usage is OK. Used disk 60.00%, Inodes: 10.00%", mountPath, "va-a",
                tail + "\n  - Raw Statfs: " + raw),
       0},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args{"--nodeName", "node-1", "--varPath", kubelet_, "--csiPVPluginPath", "/custom/csi"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    auto r = Check(sim, args);
    EXPECT_EQ(r.out, c.out) << c.options[0];
    EXPECT_EQ(r.exitCode, c.exitCode) << c.options[0];
  }
}

TEST_F(VolumeHealthCheck, NodeNameIsMatchedExactlyAndMayBeEmpty) {
  fs::create_directories(DefaultPath("pv-a"));
  e2e::SimCluster sim(e2e::SimCluster::ScenarioFile("volumehealth-node-names.json"));
  const std::string line =
      "\n> VolumeHealth shop/pv-a is Unknown. Volume type not supported or missing .Spec.CSI "
      "data, storageClassName: longhorn\n  - Namespace: shop\n  - PVC: data-pv-a\n  - Node: ";
  const std::string rest =
      "\n  - MountPath: " + DefaultPath("pv-a") + "\n  - Volume Mode: Block\n  - FSType: ext4\n  - AttachmentName: ";

  auto r = Check(sim, {"--nodeName", "", "--varPath", kubelet_});
  EXPECT_EQ(r.out, "VolumeHealth is Unknown" + line + rest + "va-a");
  EXPECT_EQ(r.exitCode, 3);

  r = Check(sim, {"--nodeName=node-1", "--varPath", kubelet_});
  EXPECT_EQ(r.out, "VolumeHealth is Unknown" + line + "node-1" + rest + "va-b");

  // No attachment of this node: the check has no lines and is OK.
  for (const char* node : {"node-", "NODE-1", "node-1 "}) {
    r = Check(sim, {"--nodeName", node, "--varPath", kubelet_});
    EXPECT_EQ(r.out, "VolumeHealth is Ok") << node;
    EXPECT_EQ(r.exitCode, 0) << node;
  }
}

TEST_F(VolumeHealthCheck, NodeNameIsRequiredOnceConnected) {
  e2e::SimCluster sim("{}");
  auto r = Check(sim, {"--varPath", kubelet_});
  EXPECT_EQ(r.out, "required flag(s) \"nodeName\" not set\n");
  EXPECT_TRUE(r.err.starts_with("Error: required flag(s) \"nodeName\" not set\n")) << r.err;
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_TRUE(sim.RequestPaths().empty());

  // A connection that cannot be set up ends the run before the option is missed.
  e2e::ProcessOptions options;
  options.extraEnv["HOME"] = "/nonexistent";
  r = e2e::RunOrvasse({"check", "volumehealth", "--kubeconfig", kubelet_ + "/no-such-kubeconfig"}, options);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("no-such-kubeconfig"), std::string::npos) << r.err;
  EXPECT_EQ(r.exitCode, 2);
}

TEST_F(VolumeHealthCheck, MountPathThatMayNotBeExaminedIsCritical) {
  // A folder of another user, closed to others; the check runs as root without the
  // capabilities that would let it look inside anyway.
  const std::string closed = root_ + "/pv/pv-a";
  fs::create_directories(closed + "/globalmount");
  ASSERT_EQ(chown(closed.c_str(), 65534, 65534), 0);
  ASSERT_EQ(chmod(closed.c_str(), 0700), 0);
  e2e::SimCluster sim(e2e::SimCluster::ScenarioFile("volumehealth-one-volume.json"));

  auto r = Check(sim, {"--nodeName", "node-1", "--varPath", kubelet_},
                 {"/usr/bin/setpriv", "--bounding-set", "-dac_override,-dac_read_search", "--"});
  EXPECT_EQ(r.out, "VolumeHealth is Critical" + Line("Critical", "pv-a",
                                                     "Failed to open path to CSI mount path, stat " +
                                                         DefaultPath("pv-a") + ": permission denied",
                                                     DefaultPath("pv-a"), "va-a"));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.exitCode, 2);
}

TEST_F(VolumeHealthCheck, HandleAndStagingLayoutsSideBySide) {
  MountLayouts();
  e2e::SimCluster sim(e2e::SimCluster::ScenarioFile("volumehealth-layouts.json"));
  auto r = Check(sim, {"--nodeName", "node-1", "--varPath", kubelet_});
  // pv-hung has neither here: not in the index, so its default path, which is missing.
  EXPECT_EQ(r.out, "VolumeHealth is Critical" +
                       Line("Critical", "pv-hung", "Volume handle directory does not exist", DefaultPath("pv-hung"),
                            "va-hung") +
                       LayoutLines());
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.exitCode, 2);
}

TEST_F(VolumeHealthCheck, AMountWhoseStatfsNeverAnswers) {
  MountLayouts();
  const std::string hungPath = root_ + "/driver.longhorn.io/k1/globalmount";
  VolData(root_ + "/driver.longhorn.io/k1", "vol-hung");
  fs::create_directories(hungPath);
  e2e::HungMount hung(hungPath);
  if (!hung.ok()) GTEST_SKIP() << "needs a FUSE mount: " << hung.why();
  e2e::SimCluster sim(e2e::SimCluster::ScenarioFile("volumehealth-layouts.json"));

  const std::string timedOut =
      "VolumeHealth is Unknown\nTimed out after 1 s, still waiting for the file system of volume pv-hung";
  struct Case {
    std::vector<std::string> options;
    std::string out;
    int exitCode;
  } cases[] = {
      // That volume is Critical; the others are judged as ever.
      {{"--statfsTimeout", "1"},
       "VolumeHealth is Critical" +
           Line("Critical", "pv-hung", "statfs " + hungPath + ": no answer within 1 s", hungPath, "va-hung") +
           LayoutLines(),
       2},
      {{"--statfsTimeout=3"},
       "VolumeHealth is Critical" +
           Line("Critical", "pv-hung", "statfs " + hungPath + ": no answer within 3 s", hungPath, "va-hung") +
           LayoutLines(),
       2},
      // The run's limit comes first.
      {{"--timeout", "1"}, timedOut, 3},
      {{"--timeout", "1", "--statfsTimeout", "9223372036854775807", "--includeOk"}, timedOut, 3},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args{"--nodeName", "node-1", "--varPath", kubelet_};
    args.insert(args.end(), c.options.begin(), c.options.end());
    auto r = Check(sim, args);
    // Ended by itself: no child blocked in statfs kept its standard output open.
    EXPECT_FALSE(r.timedOut) << c.options[0];
    EXPECT_EQ(r.out, c.out) << c.options[0];
    EXPECT_EQ(r.err, "") << c.options[0];
    EXPECT_EQ(r.exitCode, c.exitCode) << c.options[0];
  }
}

TEST_F(VolumeHealthCheck, RefusesAStatfsTimeoutBelowOneSecond) {
  e2e::SimCluster sim(e2e::SimCluster::ScenarioFile("volumehealth-one-volume.json"));
  for (const char* limit : {"0", "-5"}) {
    auto r = Check(sim, {"--nodeName", "node-1", "--varPath", kubelet_, "--statfsTimeout", limit});
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, std::string("invalid value ") + limit + " for --statfsTimeout: must be at least 1 second\n");
    EXPECT_EQ(r.exitCode, 2);
  }
}

}  // namespace
