#pragma once
// The time limit of a whole run (--timeout). A watchdog thread sleeps until the limit; if
// the run has not claimed standard output by then (end_run), the watchdog claims it and has
// end_run end the process with "{check} is Unknown" and what the run was still waiting for.
// The run tells the watchdog what it waits for as it goes.
#include <cstdint>
#include <string>
#include <string_view>

namespace commands {

// Limits in seconds beyond a century count as a century, so that no clock arithmetic
// overflows; in effect they are no limit.
constexpr int64_t kLongestLimitSeconds = 100LL * 365 * 24 * 3600;

// Starts the watchdog for a limit of seconds; 0 means no limit and starts nothing.
void StartRunDeadline(int64_t seconds);

// The check whose report the timeout text names ("Pods").
void NameCheckForDeadline(std::string_view reportType);

// What the run waits for from now on: "the API server" (the start), or a subject such as
// "the file system of volume pv-1".
void WaitingFor(std::string_view what);

// Probes running beside the run's main thread, counted into the timeout text.
void ProbeStarted();
void ProbeEnded();

// What the watchdog writes: "{reportType} is Unknown" and the line naming the limit and
// what the run was waiting for (the text form, no final line feed), or in JSON mode the
// report document with that check Unknown and that line as its summary.
std::string TimeoutText(std::string_view reportType, int64_t seconds, std::string_view waitingFor, bool json);

}  // namespace commands
