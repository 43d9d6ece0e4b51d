/*
 * Holds what the checks share: AddCheckCommand wraps a check function in a command, and
 * NewCheckReport creates the report that the check fills.
 */
#include "commands/check_command.h"

#include <memory>

#include "cli/command.h"
#include "commands/run_deadline.h"
#include "common/check_data_container.h"
#include "icinga2/report_check.h"

namespace commands {

cli::Command& AddCheckCommand(cli::Command& checkCmd, const std::string& use, CheckFunction check) {
  auto command = std::make_unique<cli::Command>(use);
  // CheckData is dereferenced when the command runs, not at registration, when the pre-run step
  // has not filled it yet.
  command->Run = [check](cli::Command&, const std::vector<std::string>&) { check(*common::CheckData); };
  return checkCmd.AddCommand(std::move(command));
}

std::unique_ptr<icinga2::CheckReport> NewCheckReport(const std::string& reportType) {
  NameCheckForDeadline(reportType);
  auto report = std::make_unique<icinga2::CheckReport>();
  report->Type = reportType;
  return report;
}

}  // namespace commands
