#pragma once
// A system call that may never return (statfs or stat on a hung NFS or FUSE mount blocks in
// the kernel, often beyond the reach of signals), made in a child process and waited for
// only so long. The child holds no open file but its answer pipe, so even a child stuck for
// ever keeps neither standard output nor the process of the run alive.
#include <chrono>
#include <optional>
#include <type_traits>

namespace support {

// Runs call(context, answer) in a forked child and copies its size bytes of answer back;
// false when no answer came within wait (the child is then killed and left to the system).
// call must do only what is safe after fork in a threaded process: system calls, no locks,
// no allocation. Where no child can be started the call is made here, without a limit.
bool CallInChild(std::chrono::milliseconds wait, void (*call)(const void* context, void* answer), const void* context,
                 void* answer, size_t size);

// The typed form: the value call() returns, or nothing when it gave no answer in time.
template <typename Answer, typename Call>
std::optional<Answer> CallInChild(std::chrono::milliseconds wait, const Call& call) {
  static_assert(std::is_trivially_copyable_v<Answer>);
  Answer answer{};
  auto run = [](const void* context, void* out) {
    *static_cast<Answer*>(out) = (*static_cast<const Call*>(context))();
  };
  if (!CallInChild(wait, run, &call, &answer, sizeof answer)) return std::nullopt;
  return answer;
}

}  // namespace support
