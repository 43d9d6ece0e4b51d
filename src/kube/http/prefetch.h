#pragma once
// A window of list requests sent ahead of their use. Dropping it drops the answers not
// yet taken (a failed list ends the run, so later answers are of no use).
#include <cstdint>
#include <memory>

namespace kube {

class Connection;

class Prefetch {
 public:
  Prefetch() = default;
  Prefetch(std::shared_ptr<Connection> connection, uint64_t number);
  Prefetch(Prefetch&& other) noexcept;
  Prefetch& operator=(Prefetch&& other) noexcept;
  ~Prefetch();

 private:
  std::shared_ptr<Connection> connection_;
  uint64_t number_ = 0;
};

}  // namespace kube
