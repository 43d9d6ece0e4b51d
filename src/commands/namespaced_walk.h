#pragma once
// The walk every namespaced check shares: one CheckReport, namespaces in API order, the
// per-namespace lists sent ahead of use, the report appended at the end.
#include <functional>
#include <string>

namespace common {
struct CheckDataContainer;
}
namespace icinga2 {
struct CheckReport;
}
namespace kube {
enum class NamespacedList;
}

namespace commands {

using PerNamespaceCheck = std::function<void(const std::string& ns, icinga2::CheckReport& checkReport)>;

void WalkNamespaces(common::CheckDataContainer& container, const std::string& reportType, kube::NamespacedList kind,
                    const PerNamespaceCheck& checkNamespace);

}  // namespace commands
