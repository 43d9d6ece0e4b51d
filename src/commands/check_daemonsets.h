#pragma once
// DaemonSets whose nodes with an available pod differ from the nodes that should run one.
#include <string>

namespace cli {
class Command;
}
namespace common {
struct CheckDataContainer;
}
namespace icinga2 {
struct CheckReport;
}

namespace commands {

void RegisterCheckDaemonSetsCmd(cli::Command& checkCmd);
void CheckDaemonSets(common::CheckDataContainer& container);
void CheckDaemonSetsForNamespace(common::CheckDataContainer& container, const std::string& ns,
                                 icinga2::CheckReport& checkReport);

}  // namespace commands
