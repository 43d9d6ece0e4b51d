#pragma once
// Every way a run ends before main returns, and the claim on standard output that lets
// exactly one of the run and its deadline speak. Nothing else in orvasse ends the process.
#include <string>

#include "icinga2/status.h"

namespace commands {

// The run's claim, made before it writes its result or its error: returns at once unless the
// deadline has claimed first; then it waits for the deadline to end the process.
void ClaimRunOutput();
// The deadline's claim: false when the run claimed first and is writing its result.
bool ClaimRunOutputAtDeadline();

// A configuration or API error: the message on standard error, status 2, at once and without
// waiting for any thread still running (ingress probes in flight). In text mode the message
// is written as icinga2::PluginText.
[[noreturn]] void EndRunWithError(const std::string& message);

// A command-line error found by the walk: the parser has written its report to standard
// error; the message and a line feed go to standard output, status 2.
[[noreturn]] void EndRunWithUsageError(const std::string& message);

// The JSON document could not be rendered: one log line as the Go log package writes it
// (date, time, message) on standard error, status 1.
[[noreturn]] void EndRunWithLogLine(const std::string& message);

// Text mode: the rendered report on standard output, no line feed, and its merged status as
// the exit status, which is how Icinga 2 reads the result.
[[noreturn]] void EndRunWithReport(const std::string& text, icinga2::Status status);

// The time limit has passed (the deadline holds the claim): its text, and status 3 (Unknown)
// at once, whatever other threads are blocked in.
[[noreturn]] void EndRunAtDeadline(const std::string& timeoutText);

}  // namespace commands
