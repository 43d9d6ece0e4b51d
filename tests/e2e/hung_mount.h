#pragma once
// A mount whose statfs never answers (tests/tools/hung_statfs_fs over FUSE), for the tests
// of hung volumes. Needs root, /dev/fuse and a private mount namespace of the test.
#include <sys/types.h>

#include <string>

namespace e2e {

class HungMount {
 public:
  // Mounts it at path, an existing empty folder; ok() tells whether that worked, why() why not.
  explicit HungMount(const std::string& path);
  ~HungMount();  // ends the file system, which releases every caller still waiting, and unmounts
  HungMount(const HungMount&) = delete;
  HungMount& operator=(const HungMount&) = delete;

  bool ok() const { return pid_ > 0; }
  const std::string& why() const { return why_; }

 private:
  std::string path_;
  std::string why_;
  pid_t pid_ = -1;
};

}  // namespace e2e
