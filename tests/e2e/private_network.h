#pragma once
// A private network and mount namespace for the calling test process: loopback up, files
// bind-mounted over system files (/etc/hosts, the trust bundle). Everything the test starts
// afterwards runs inside it; the destructor returns the process to where it was.
#include <string>
#include <utility>
#include <vector>

namespace e2e {

class PrivateNetwork {
 public:
  // mounts: (file, system path it covers) pairs. Check ok() before use: entering needs root.
  explicit PrivateNetwork(const std::vector<std::pair<std::string, std::string>>& mounts);
  ~PrivateNetwork();
  PrivateNetwork(const PrivateNetwork&) = delete;
  PrivateNetwork& operator=(const PrivateNetwork&) = delete;

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }

 private:
  int originalNet_ = -1;
  int originalMnt_ = -1;
  bool entered_ = false;
  std::string error_;
};

}  // namespace e2e
