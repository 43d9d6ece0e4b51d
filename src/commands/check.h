#pragma once
// The check command: connects in its pre-run step, renders in its post-run step.
#include <string>
#include <vector>

namespace cli {
class Command;
}

namespace commands {

extern bool IncludeOK;
extern bool OutputJson;
extern bool Perfdata;
extern std::vector<std::string> Namespaces;          // --namespace, as given
extern std::vector<std::string> ExcludedNamespaces;  // --excludeNamespace patterns
extern std::string LabelSelector;

void AddCheckCmd(cli::Command& rootCmd);

}  // namespace commands
