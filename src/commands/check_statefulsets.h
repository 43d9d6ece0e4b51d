#pragma once
// StatefulSets whose ready replicas differ from the wanted ones.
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

void RegisterCheckStatefulSetsCmd(cli::Command& checkCmd);
void CheckStatefulSets(common::CheckDataContainer& container);
void CheckStatefulSetsForNamespace(common::CheckDataContainer& container, const std::string& ns,
                                   icinga2::CheckReport& checkReport);

}  // namespace commands
