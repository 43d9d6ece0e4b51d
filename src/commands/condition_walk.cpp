#include "commands/condition_walk.h"

#include "kube/api/objects.h"

namespace commands {

std::optional<std::string> CollectBadConditions(const std::vector<kube::Condition>& conditions, ConditionEntry entry) {
  bool ok = true;
  std::string messages;
  for (const auto& condition : conditions) {
    auto text = entry(condition);
    if (!text) continue;
    // The separator depends on the text so far, so an empty first entry adds none.
    if (!messages.empty()) messages += '\n';
    messages += *text;
    ok = false;
  }
  if (ok) return std::nullopt;
  return messages;
}

}  // namespace commands
