// A file system for the tests whose statfs never answers, the way a hung NFS or CSI mount
// behaves: `hung_statfs_fs MOUNTPOINT` mounts an empty folder there (needs /dev/fuse and
// root), writes "mounted" and a line feed to standard output once it serves, and runs until
// killed. Stat of the folder answers; every statfs waits for ever, killable by SIGKILL.
#define FUSE_USE_VERSION 34
#include <fuse_lowlevel.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace {

void Getattr(fuse_req_t request, fuse_ino_t inode, fuse_file_info*) {
  if (inode != FUSE_ROOT_ID) {
    fuse_reply_err(request, ENOENT);
    return;
  }
  struct stat st {};
  st.st_ino = FUSE_ROOT_ID;
  st.st_mode = S_IFDIR | 0755;
  st.st_nlink = 2;
  fuse_reply_attr(request, &st, 0);
}

void Lookup(fuse_req_t request, fuse_ino_t, const char*) { fuse_reply_err(request, ENOENT); }

// Never replied to: the caller's statfs stays waiting until this process ends.
void Statfs(fuse_req_t, fuse_ino_t) {}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s MOUNTPOINT\n", argv[0]);
    return 2;
  }
  fuse_lowlevel_ops operations{};
  operations.getattr = Getattr;
  operations.lookup = Lookup;
  operations.statfs = Statfs;
  char* programArgs[] = {argv[0]};
  fuse_args args = FUSE_ARGS_INIT(1, programArgs);
  fuse_session* session = fuse_session_new(&args, &operations, sizeof operations, nullptr);
  if (session == nullptr) return 1;
  if (fuse_session_mount(session, argv[1]) != 0) return 1;
  std::printf("mounted\n");
  std::fflush(stdout);
  int result = fuse_session_loop(session);
  fuse_session_unmount(session);
  fuse_session_destroy(session);
  return result == 0 ? 0 : 1;
}
