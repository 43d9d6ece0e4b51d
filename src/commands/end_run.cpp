#include "commands/end_run.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <ctime>

#include "commands/options.h"
#include "icinga2/plugin_text.h"
#include "support/output.h"
#include "support/printf.h"

namespace commands {
namespace {

// A plain atomic: the detached watchdog may still be asleep while the process exits.
std::atomic<bool> outputClaimed{false};

}  // namespace

void ClaimRunOutput() {
  if (!outputClaimed.exchange(true)) return;
  while (true) pause();  // the deadline is writing and ends the process
}

bool ClaimRunOutputAtDeadline() { return !outputClaimed.exchange(true); }

void EndRunWithError(const std::string& message) {
  ClaimRunOutput();
  // Icinga 2 shows standard error as the service output, so the text form applies there too.
  support::WriteStderr((OutputJson ? message : icinga2::PluginText(message)) + "\n");
  ::_exit(2);
}

void EndRunWithUsageError(const std::string& message) {
  ClaimRunOutput();  // a kubeconfig's usage error comes after the deadline has started
  support::WriteStdout(message + "\n");
  std::exit(2);
}

void EndRunWithLogLine(const std::string& message) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y/%m/%d %H:%M:%S", &local);
  support::WriteStderr(support::Sprintf("%s %s\n", stamp, message.c_str()));
  std::exit(1);
}

void EndRunWithReport(const std::string& text, icinga2::Status status) {
  support::WriteStdout(text);
  std::exit(static_cast<int>(status));
}

void EndRunAtDeadline(const std::string& timeoutText) {
  support::WriteStdout(OutputJson ? timeoutText + "\n" : timeoutText);
  // Threads blocked in a connection or a probe end with the process; nothing is flushed or
  // destroyed on the way out, so nothing can wait for them.
  ::_exit(3);
}

}  // namespace commands
