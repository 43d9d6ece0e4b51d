#include "commands/end_run.h"

#include <unistd.h>

#include "commands/check.h"
#include "commands/run_deadline.h"
#include "icinga2/plugin_text.h"
#include "support/output.h"

namespace commands {

void EndRunWithError(const std::string& message) {
  ClaimRunOutput();
  // Icinga 2 shows standard error as the service output, so the text form applies there too.
  support::WriteStderr((OutputJson ? message : icinga2::PluginText(message)) + "\n");
  ::_exit(2);
}

}  // namespace commands
