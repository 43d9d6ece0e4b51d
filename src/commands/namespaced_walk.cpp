#include "commands/namespaced_walk.h"

#include <memory>

#include "commands/check_command.h"
#include "common/check_data_container.h"
#include "icinga2/report.h"
#include "kube/api/client.h"

namespace commands {

void WalkNamespaces(common::CheckDataContainer& container, const std::string& reportType, kube::NamespacedList kind,
                    const PerNamespaceCheck& checkNamespace) {
  auto checkReport = NewCheckReport(reportType);
  auto namespaces = container.GetNamespaces(*checkReport);
  // The result is kept in a variable so that it lives until the loop below has finished.
  auto prefetch = container.Client->PrefetchLists(kind, namespaces);
  for (const auto& ns : namespaces) checkNamespace(ns.name, *checkReport);
  // Added only after the last namespace: if checkNamespace throws, the partial report is dropped
  // with the unique pointer.
  container.GetReport().AddCheckReport(std::move(checkReport));
}

}  // namespace commands
