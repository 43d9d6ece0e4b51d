#pragma once
// A window of list requests sent ahead of their use. Dropping it drops the answers not
// yet taken (a failed list ends the run, so later answers are of no use).
#include <memory>

namespace kube {

class Transport;
struct PrefetchWindow;

class Prefetch {
 public:
  Prefetch() = default;
  Prefetch(std::shared_ptr<Transport> transport, std::shared_ptr<PrefetchWindow> window);
  Prefetch(Prefetch&&) noexcept = default;
  Prefetch& operator=(Prefetch&&) noexcept = default;
  ~Prefetch();

 private:
  std::shared_ptr<Transport> transport_;
  std::shared_ptr<PrefetchWindow> window_;
};

}  // namespace kube
