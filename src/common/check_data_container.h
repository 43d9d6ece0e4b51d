#pragma once
// The run context every check receives.
#include <memory>
#include <string>
#include <vector>

#include "common/namespace_scope.h"

namespace icinga2 {
struct CheckReport;
struct Report;
}  // namespace icinga2
namespace kube {
class Client;
struct Config;
struct Namespace;
}  // namespace kube

namespace common {

struct CheckDataContainer {
  std::shared_ptr<kube::Client> Client;
  std::unique_ptr<icinga2::Report> Reports;
  bool IncludeOk = true;
  std::shared_ptr<const kube::Config> KubeConfig;
  NamespaceScope Namespaces;
  std::string LabelSelector;  // sent with every list of checked objects; empty: none

  CheckDataContainer();
  ~CheckDataContainer();  // where the report's type is complete

  icinga2::Report& GetReport() { return *Reports; }
  // The namespaces a namespaced check walks: the named ones as ReadNamedNamespaces finds them,
  // else all of them in API order (the namespace list is then read), less the excluded ones.
  // An API error throws support::Error.
  std::vector<kube::Namespace> GetNamespaces(icinga2::CheckReport& checkReport);
  // Reads each namespace named and not excluded, once, so that a mistyped name cannot pass
  // for an empty namespace: one that does not exist adds an Unknown line to checkReport and
  // is left out; one the credentials may not read (a Role in some namespaces) is kept. Any
  // other API error throws support::Error. Returns the namespaces kept, in the order given.
  std::vector<kube::Namespace> ReadNamedNamespaces(icinga2::CheckReport& checkReport);
};

std::unique_ptr<CheckDataContainer> NewCheckDataStruct(std::shared_ptr<kube::Client> client,
                                                       std::shared_ptr<const kube::Config> config);

// The process-wide run context, filled by the check command's pre-run step.
extern std::unique_ptr<CheckDataContainer> CheckData;

}  // namespace common
