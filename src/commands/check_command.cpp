#include "commands/check_command.h"

#include <memory>

#include "cli/command.h"
#include "common/check_data_container.h"

namespace commands {

cli::Command& AddCheckCommand(cli::Command& checkCmd, const std::string& use, CheckFunction check) {
  auto command = std::make_unique<cli::Command>(use);
  command->Run = [check](cli::Command&, const std::vector<std::string>&) { check(*common::CheckData); };
  return checkCmd.AddCommand(std::move(command));
}

}  // namespace commands
