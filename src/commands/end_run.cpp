#include "commands/end_run.h"

#include <unistd.h>

#include "support/output.h"

namespace commands {

void EndRunWithError(const std::string& message) {
  support::WriteStderr(message + "\n");
  ::_exit(2);
}

}  // namespace commands
