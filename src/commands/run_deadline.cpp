/*
 * Bounds a run in time with a detached thread that sleeps until the deadline and then tries to
 * claim the output. The main flow leaves notes for it as it goes: the check's name and the current
 * wait in two buffers under one mutex, and the running probes in an atomic counter. When the claim
 * succeeds, the thread turns these notes into the timeout text and ends the run with it.
 */
#include "commands/run_deadline.h"

#include <time.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "commands/end_run.h"
#include "commands/options.h"
#include "icinga2/report.h"
#include "support/printf.h"

namespace commands {
namespace {

// Plain arrays and atomics: the detached watchdog may still be asleep while the process
// exits, so nothing it reads may have a destructor.
std::atomic<int> probesRunning{0};
std::mutex stateMutex;
char checkName[64] = "Check";
char waitingFor[1024] = "the API server";

void CopyInto(char* target, size_t size, std::string_view text) {
  std::lock_guard lock(stateMutex);
  // One byte is kept for the terminator, so a check name is cut after 63 bytes and a longer text
  // never overruns its buffer.
  size_t length = std::min(text.size(), size - 1);
  text.copy(target, length);
  target[length] = '\0';
}

std::string WaitingText() {
  std::string main;
  {
    std::lock_guard lock(stateMutex);
    main = waitingFor;
  }
  // Read after the lock is released, so the count may be slightly newer than the text. With "the
  // API server" and 2 probes the result is "the API server and 2 ingress probes".
  int probes = probesRunning.load();
  if (probes == 0) return main.empty() ? "nothing" : main;
  std::string counted = support::Sprintf("%d ingress probe%s", probes, probes == 1 ? "" : "s");
  return main.empty() ? counted : main + " and " + counted;
}

std::string CheckName() {
  std::lock_guard lock(stateMutex);
  return checkName;
}

// The deadline is an absolute time, so a sleep interrupted by a signal can simply be started again
// without lengthening the limit.
void SleepUntil(const timespec& deadline) {
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
  }
}

}  // namespace

void StartRunDeadline(int64_t seconds) {
  if (seconds <= 0) return;
  timespec deadline{};
  clock_gettime(CLOCK_MONOTONIC, &deadline);
  // Only the sleep is capped; the timeout text still names the seconds as they were given.
  deadline.tv_sec += static_cast<time_t>(std::min(seconds, kLongestLimitSeconds));
  try {
    // The lambda captures by value because the detached thread outlives this function's stack
    // frame.
    std::thread([deadline, seconds] {
      SleepUntil(deadline);
      if (!ClaimRunOutputAtDeadline()) return;  // the run is writing its result
      EndRunAtDeadline(TimeoutText(CheckName(), seconds, WaitingText(), OutputJson));
    }).detach();
  } catch (const std::system_error& e) {
    EndRunWithError(std::string("cannot start the timer of --timeout: ") + e.what());
  }
}

void NameCheckForDeadline(std::string_view reportType) { CopyInto(checkName, sizeof checkName, reportType); }

void WaitingFor(std::string_view what) { CopyInto(waitingFor, sizeof waitingFor, what); }

void ProbeStarted() { ++probesRunning; }

void ProbeEnded() { --probesRunning; }

std::string TimeoutText(std::string_view reportType, int64_t seconds, std::string_view waitingFor, bool json) {
  const std::string line =
      support::Sprintf("Timed out after %lld s, still waiting for %.*s", static_cast<long long>(seconds),
                       static_cast<int>(waitingFor.size()), waitingFor.data());
  auto check = std::make_unique<icinga2::CheckReport>();
  check->Type = reportType;
  check->IC2Status = icinga2::STATUS_UNKNOWN;
  check->Summary = line;
  icinga2::Report report;
  report.IC2Status = icinga2::STATUS_UNKNOWN;
  report.Summary = line;
  report.AddCheckReport(std::move(check));
  if (json) return report.FormatJson();
  // A single check without subjects formats as just its "is Unknown" line, so the reason has to be
  // appended here. The JSON form already carries it in the summaries.
  return report.FormatForStdout() + "\n" + line;
}

}  // namespace commands
