#pragma once
// The condition walk shared by the job and node checks.
#include <optional>
#include <string>
#include <vector>

namespace kube {
struct Condition;
}

namespace commands {

// The entry a bad condition contributes, or none when the condition is good.
using ConditionEntry = std::optional<std::string> (*)(const kube::Condition& condition);

// The entries of the bad conditions in list order, joined by line feeds; none when every
// condition is good.
std::optional<std::string> CollectBadConditions(const std::vector<kube::Condition>& conditions, ConditionEntry entry);

}  // namespace commands
