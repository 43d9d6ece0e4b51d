#pragma once
// Runs probes on up to ten worker threads at once and hands their lines to one collector
// thread, which alone appends them to the check's report.
#include <functional>
#include <memory>
#include <semaphore>
#include <thread>
#include <vector>

namespace icinga2 {
struct CheckReport;
struct SubjectReport;
}  // namespace icinga2

namespace commands {

class ProbeFanOut {
 public:
  static constexpr int kMaxParallel = 10;
  // A probe returns its line, or none to add nothing.
  using Probe = std::function<std::unique_ptr<icinga2::SubjectReport>()>;

  // Starts the collector; report must not be touched by anyone else until Finish returns.
  // Every line is counted in report; OK lines are added only with includeOk.
  explicit ProbeFanOut(icinga2::CheckReport& report, bool includeOk = true);
  ProbeFanOut(const ProbeFanOut&) = delete;
  ProbeFanOut& operator=(const ProbeFanOut&) = delete;
  ~ProbeFanOut();  // finishes if Finish was not called

  // Runs probe on a worker; waits while kMaxParallel probes are running. Throws support::Error
  // when no thread can be started.
  void Start(Probe probe);
  // Waits for every probe, then for the collector to take the last line.
  void Finish();

 private:
  struct Queues;

  void Work();
  void Collect(icinga2::CheckReport& report, bool includeOk);

  std::unique_ptr<Queues> queues_;
  std::counting_semaphore<kMaxParallel> guard_{kMaxParallel};
  std::vector<std::thread> workers_;
  std::thread collector_;
  size_t started_ = 0;
  bool finished_ = false;
};

}  // namespace commands
