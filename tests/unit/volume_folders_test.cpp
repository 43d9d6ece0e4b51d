// The kubelet's volume folders: vol_data.json as it may have been left, and the index of
// handles built from a plugin tree.
#include "commands/volume_folders.h"

#include <gtest/gtest.h>

#include "memory_file_system.h"

using commands::buildVolumeHandleDict;
using commands::DecodeVolDataJson;
using commands::VolumeHandleDict;
using testing_files::MemoryFileSystem;

// The first document has the shape of a full file: members that are not needed, even nested ones
// with mixed types, must be skipped without failing the decode.
TEST(DecodeVolDataJson, ReadsTheTwoStringMembers) {
  auto data = DecodeVolDataJson(
      R"({"attachmentID":"csi-1","driverName":"ebs.csi.aws.com","nodeName":"n1","specVolID":"pv-1",)"
      R"("volumeHandle":"vol-0abc","volumeLifecycleMode":"Persistent","extra":{"a":[1,2.5,null,true]}})");
  ASSERT_TRUE(data);
  EXPECT_EQ(data->DriverName, "ebs.csi.aws.com");
  EXPECT_EQ(data->VolumeHandle, "vol-0abc");

  // An object without the members, and even a bare null, counts as a successful decode. When a key
  // is repeated the later string wins, but a later null leaves the earlier string in place. Keys
  // are matched with case, so "VolumeHandle" is ignored.
  struct Case {
    const char* text;
    const char* handle;
  } accepted[] = {
      {"{}", ""},
      {"null", ""},
      {" \n{\"volumeHandle\":\"h\"}\n", "h"},
      {R"({"volumeHandle":null,"driverName":null})", ""},
      {R"({"volumeHandle":"first","volumeHandle":"second"})", "second"},
      {R"({"volumeHandle":"kept","volumeHandle":null})", "kept"},
      {R"({"volumeHandle":"a\u00e9\n\"b"})", "a\xc3\xa9\n\"b"},
      {R"({"VolumeHandle":"other key"})", ""},
  };
  for (const auto& c : accepted) {
    auto decoded = DecodeVolDataJson(c.text);
    ASSERT_TRUE(decoded) << c.text;
    EXPECT_EQ(decoded->VolumeHandle, c.handle) << c.text;
  }
}

// One fault anywhere refuses the whole text, even when the handle itself was readable: content
// after the object, a broken unneeded member, or a byte that is not valid UTF-8.
TEST(DecodeVolDataJson, RefusesWhatIsNotAnObjectWithStringMembers) {
  for (const char* text :
       {"", "   ", "[]", "\"h\"", "42", "{", R"({"volumeHandle":"h"} x)", R"({"volumeHandle":"h"}{})",
        R"({"volumeHandle":5})", R"({"driverName":["d"]})", R"({"volumeHandle":"h","x":[1,}})",
        R"({'volumeHandle':'h'})", "{\"volumeHandle\":\"\xff\"}"})
    EXPECT_FALSE(DecodeVolDataJson(text)) << text;
}

namespace {

// Lays out a plugin tree in memory and indexes it. GoogleTest creates a new fixture object for
// each test, so no files carry over from one to the next.
class PluginTree : public ::testing::Test {
 protected:
  void Write(const std::string& relative, const std::string& content) {
    files_.AddFile(root_ + "/" + relative, content);
  }
  // The handle is pasted into the JSON without escaping, so it must not contain quotes or
  // backslashes.
  void VolData(const std::string& volumeDir, const std::string& handle) {
    Write(volumeDir + "/vol_data.json", R"({"driverName":"d","volumeHandle":")" + handle + R"("})");
  }
  // Built anew on each call, so files have to be added before it is called.
  VolumeHandleDict Index() const { return buildVolumeHandleDict(root_, files_); }

  MemoryFileSystem files_;
  const std::string root_ = "/var/lib/kubelet/plugins/kubernetes.io/csi";
};

}  // namespace

// Files are looked for exactly two levels below the root, in driver/volume/vol_data.json. The
// index maps each handle to the volume folder, not to the file inside it.
TEST_F(PluginTree, IndexesEveryDecodableFileUnderRealDriverDirectories) {
  VolData("driver-a/d1f3", "h-1");
  VolData("driver-a/e2", "h-2");
  VolData("driver-b/x", "h-3");
  files_.AddDirectory(root_ + "/pv/pvc-1/globalmount");  // no vol_data.json: nothing to index
  EXPECT_EQ(Index(),
            (VolumeHandleDict{
                {"h-1", root_ + "/driver-a/d1f3"}, {"h-2", root_ + "/driver-a/e2"}, {"h-3", root_ + "/driver-b/x"}}));
}

// The folders are visited as B/y, B/z, a/v10, a/v9, a/w. For "same" the entry goes from B/z to
// a/v10 and ends at a/v9; for "other" it goes from B/y to a/w. The files are added in another
// order, so an index that followed insertion would end up with the B folders and fail.
TEST_F(PluginTree, LaterDuplicatesWinInByteOrderOfNames) {
  // Byte order puts "B" before "a", and "v10" before "v9".
  VolData("a/v9", "same");
  VolData("a/v10", "same");
  VolData("B/z", "same");
  VolData("B/y", "other");
  VolData("a/w", "other");
  EXPECT_EQ(Index(), (VolumeHandleDict{{"same", root_ + "/a/v9"}, {"other", root_ + "/a/w"}}));
}

// Links count differently by level. A linked driver folder is passed over, so its handle must not
// appear, while a linked volume folder is entered. The index then holds the path of the link below
// the root, not the place it points to.
TEST_F(PluginTree, FollowsVolumeLinksButNotDriverLinks) {
  const std::string elsewhere = "/srv/elsewhere";
  files_.AddFile(elsewhere + "/driver/vol/vol_data.json", R"({"volumeHandle":"via-driver-link"})");
  files_.AddFile(elsewhere + "/vol2/vol_data.json", R"({"volumeHandle":"via-volume-link"})");
  files_.AddFile(elsewhere + "/file.json", R"({"volumeHandle":"via-file-link"})");
  files_.AddLink(root_ + "/linked-driver", elsewhere + "/driver");
  files_.AddDirectory(root_ + "/real-driver");
  files_.AddLink(root_ + "/real-driver/linked-vol", elsewhere + "/vol2");
  // A vol_data.json that is itself a link is read through it.
  files_.AddDirectory(root_ + "/real-driver/v3");
  // The target has a different file name, and the recorded folder is still the one that holds the
  // link.
  files_.AddLink(root_ + "/real-driver/v3/vol_data.json", elsewhere + "/file.json");

  EXPECT_EQ(Index(), (VolumeHandleDict{{"via-volume-link", root_ + "/real-driver/linked-vol"},
                                       {"via-file-link", root_ + "/real-driver/v3"}}));
}

// One bad entry must neither end the walk nor hide its neighbours: "d/good" is still indexed among
// unreadable files, wrong file kinds and dangling links in the same driver folder.
TEST_F(PluginTree, LeavesOutEverythingItCannotReadOrDecode) {
  VolData("d/good", "good");
  Write("d/garbage/vol_data.json", "not json");
  Write("d/empty/vol_data.json", "");
  Write("d/wrong-type/vol_data.json", R"({"volumeHandle":1})");
  Write("plain-file", "{}");                            // a root entry that is no directory
  Write("d/file-entry", "{}");                          // a volume entry that is a file: no vol_data.json below it
  files_.AddDirectory(root_ + "/d/dir/vol_data.json");  // a directory of that name
  files_.AddFifo(root_ + "/d/fifo/vol_data.json");      // would block a plain read
  files_.AddLink(root_ + "/d/dangling", root_ + "/missing");
  files_.AddLink(root_ + "/d/broken-link/vol_data.json", root_ + "/missing.json");
  VolData("d/null-handle", "");

  EXPECT_EQ(Index(), (VolumeHandleDict{{"good", root_ + "/d/good"}, {"", root_ + "/d/null-handle"}}));
}

// A root that does not exist or is a regular file is no error for the caller: it gets an empty
// index and has no separate sign that nothing could be listed.
TEST(BuildVolumeHandleDict, MissingOrUnlistableRootGivesAnEmptyIndex) {
  MemoryFileSystem files;
  files.AddFile("/etc/hostname", "node-1\n");
  EXPECT_TRUE(buildVolumeHandleDict("/nonexistent/plugins/kubernetes.io/csi", files).empty());
  EXPECT_TRUE(buildVolumeHandleDict("", files).empty());
  EXPECT_TRUE(buildVolumeHandleDict("/etc/hostname", files).empty());
}
