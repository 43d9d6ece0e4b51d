/*
 * Exercises support::DiskFileSystem on real files, folders, links and FIFOs, mostly in a scratch
 * folder. Reading a whole file must follow a slow writer to its end, yet stop at a time or size
 * limit. Listing, Stat and ReadRegularFile are tested on the tree that DiskTree builds, and the
 * last test compares an instance with time limits to one without.
 */
#include "support/disk_file_system.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "scratch_files.h"
#include "support/error.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using testing_files::ScratchDir;

// Gives the time limit to a new instance and drops the content, so an empty result means that the
// read succeeded.
std::string ReadError(const std::string& path, std::chrono::milliseconds wait) {
  try {
    support::DiskFileSystem(wait).ReadWholeFile(path);
    return "";
  } catch (const support::Error& e) {
    return e.what();
  }
}

TEST(ReadWholeFile, FifoIsReadOnceItsWriterComesAndFinishes) {
  ScratchDir dir;
  std::string fifo = dir.path() + "/config";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::thread writer([&] {
    std::this_thread::sleep_for(100ms);  // the reader is waiting by then
    // Opening a FIFO for writing blocks until a reader has it open, so both sides meet here
    // however the threads are scheduled.
    int fd = open(fifo.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "apiVersion: ", 12), 12);
    // During this pause the FIFO may be empty but is still open for writing; the reader must wait
    // on and not take it for the end.
    std::this_thread::sleep_for(50ms);
    ASSERT_EQ(write(fd, "v1\n", 3), 3);
    // The close gives the reader its end of file; without it the read would last until the 5 s
    // limit.
    close(fd);
  });
  EXPECT_EQ(support::DiskFileSystem(5s).ReadWholeFile(fifo), "apiVersion: v1\n");
  writer.join();
}

TEST(ReadWholeFile, StreamsThatNeverEndAreCutOff) {
  ScratchDir dir;
  std::string fifo = dir.path() + "/config";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // No writer ever opens this FIFO, so the limit alone ends the read.
  EXPECT_EQ(ReadError(fifo, 200ms), "read " + fifo + ": i/o timeout");
  // The size limit must strike first: the time limit only bounds a loaded or sanitized test machine.
  EXPECT_EQ(ReadError("/dev/zero", 120s), "read /dev/zero: more than 64 MiB");
  EXPECT_EQ(ReadError("/dev/null", 120s), "");
}

// A folder with each kind of entry the kubelet's plugin folder may hold.
class DiskTree : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.Write("B/file", "in B");
    dir_.Write("a/vol_data.json", "{}");
    fs::create_directories(root_ + "/folder-named.json");
    fs::create_directory_symlink(root_ + "/a", root_ + "/link-to-a");
    fs::create_symlink(root_ + "/a/vol_data.json", root_ + "/link.json");
    fs::create_symlink(root_ + "/missing", root_ + "/dangling");
    ASSERT_EQ(mkfifo((root_ + "/fifo").c_str(), 0600), 0);
  }

  ScratchDir dir_;
  // Initialised from dir_, so it must stay declared after it.
  const std::string root_ = dir_.path();
  const support::DiskFileSystem disk_;
};

TEST_F(DiskTree, ListingsAreInByteOrderAndDoNotFollowLinks) {
  std::vector<std::pair<std::string, bool>> listed;
  for (const auto& entry : disk_.ListDirectory(root_)) listed.emplace_back(entry.name, entry.isDirectory);
  // Byte order puts B (0x42) before a (0x61). link-to-a leads to a folder, but a listed entry
  // describes the link itself, hence false.
  EXPECT_EQ(listed, (std::vector<std::pair<std::string, bool>>{{"B", true},
                                                               {"a", true},
                                                               {"dangling", false},
                                                               {"fifo", false},
                                                               {"folder-named.json", true},
                                                               {"link-to-a", false},
                                                               {"link.json", false}}));
  EXPECT_EQ(disk_.ListDirectory(root_ + "/link-to-a").size(), 1u);  // the folder itself is followed
  EXPECT_TRUE(disk_.ListDirectory(root_ + "/missing").empty());
  EXPECT_TRUE(disk_.ListDirectory(root_ + "/B/file").empty());
  // The string holds six bytes with a zero before the last. A C call would stop at the zero and
  // list /etc, so the path has to be refused as a whole.
  EXPECT_TRUE(disk_.ListDirectory(std::string("/etc\0x", 6)).empty());
}

TEST_F(DiskTree, StatFollowsLinksAndTellsFoldersApart) {
  // error holds an errno value, 0 for success. A dangling link and a missing path look the same,
  // while a path that goes on below a regular file gives ENOTDIR.
  struct Case {
    std::string path;
    int error;
    bool isDirectory;
  } cases[] = {
      {"/B/file", 0, false},         {"/B", 0, true},
      {"/link-to-a", 0, true},       {"/link.json", 0, false},
      {"/dangling", ENOENT, false},  {"/missing", ENOENT, false},
      {"/B/file/x", ENOTDIR, false}, {"/fifo", 0, false},
  };
  for (const auto& c : cases) {
    support::PathStatus status = disk_.Stat(root_ + c.path);
    EXPECT_EQ(status.error, c.error) << c.path;
    EXPECT_EQ(status.isDirectory, c.isDirectory) << c.path;
  }
  EXPECT_EQ(disk_.Stat(std::string("/etc\0x", 6)).error, EINVAL);
}

TEST_F(DiskTree, OnlyRegularFilesAreReadAndLinksAreFollowed) {
  EXPECT_EQ(disk_.ReadRegularFile(root_ + "/B/file"), "in B");
  EXPECT_EQ(disk_.ReadRegularFile(root_ + "/link.json"), "{}");
  // Nothing writes to the FIFO, so a plain blocking open would hang here instead of giving no
  // value.
  for (const char* path : {"/fifo", "/B", "/folder-named.json", "/dangling", "/missing"})
    EXPECT_EQ(disk_.ReadRegularFile(root_ + path), std::nullopt) << path;
}

}  // namespace

TEST(DiskFileSystem, QueriesWithATimeLimitAnswerAsDirectOnes) {
  ScratchDir dir;
  std::ofstream(dir.path() + "/file") << "x";
  const support::DiskFileSystem direct;
  const support::DiskFileSystem bounded(10s, 10s);
  // The four paths are a folder, a file, a missing entry and a path below a file, so errors have
  // to agree as well as answers.
  for (const std::string& path : {dir.path(), dir.path() + "/file", dir.path() + "/missing", dir.path() + "/file/x"}) {
    const auto expected = direct.Stat(path);
    const auto got = bounded.Stat(path);
    EXPECT_EQ(got.error, expected.error) << path;
    EXPECT_EQ(got.isDirectory, expected.isDirectory) << path;
    support::FileSystemStats directStats, boundedStats;
    EXPECT_EQ(bounded.StatFileSystem(path, boundedStats), direct.StatFileSystem(path, directStats)) << path;
    EXPECT_EQ(boundedStats.Type, directStats.Type) << path;
    EXPECT_EQ(boundedStats.Bsize, directStats.Bsize) << path;
    EXPECT_EQ(boundedStats.Blocks, directStats.Blocks) << path;
    EXPECT_EQ(boundedStats.Files, directStats.Files) << path;
  }
}
