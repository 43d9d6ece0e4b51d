/*
 * Holds what a check needs to run and decides which namespaces it walks. NewCheckDataStruct fills
 * in the client, configuration and an empty report. GetNamespaces then either filters the full
 * list from the API or, when namespaces were named, hands over to ReadNamedNamespaces, which
 * confirms each name with the API.
 */
#include "common/check_data_container.h"

#include "icinga2/report.h"
#include "kube/api/client.h"
#include "kube/api/objects.h"
#include "kube/http/api_response.h"

namespace common {
namespace {

icinga2::SubjectReport MissingNamespace(const std::string& name) {
  // A namespace is no namespaced object: its name stands alone, in text and JSON alike.
  return {
      .Name = name, .Type = "Namespace", .Summary = "Namespace does not exist", .IC2Status = icinga2::STATUS_UNKNOWN};
}

}  // namespace

std::unique_ptr<CheckDataContainer> CheckData;

// Defined here because destroying the unique_ptr member needs the complete icinga2::Report, which
// the header only forward-declares.
CheckDataContainer::CheckDataContainer() = default;
CheckDataContainer::~CheckDataContainer() = default;

std::vector<kube::Namespace> CheckDataContainer::GetNamespaces(icinga2::CheckReport& checkReport) {
  if (!Namespaces.only.empty()) return ReadNamedNamespaces(checkReport);
  std::vector<kube::Namespace> namespaces = Client->ListNamespaces();
  std::erase_if(namespaces, [&](const kube::Namespace& ns) { return Namespaces.Excludes(ns.name); });
  return namespaces;
}

std::vector<kube::Namespace> CheckDataContainer::ReadNamedNamespaces(icinga2::CheckReport& checkReport) {
  std::vector<std::string> named = Namespaces.only;
  std::erase_if(named, [&](const std::string& name) { return Namespaces.Excludes(name); });
  // The result is held in a variable until the function returns, so it spans all the GetNamespace
  // calls below.
  auto prefetch = Client->PrefetchNamespaces(named);
  std::vector<kube::Namespace> kept;
  for (const auto& name : named) {
    try {
      Client->GetNamespace(name);
    } catch (const kube::StatusError& e) {
      if (e.IsNotFound()) {
        checkReport.AddJudged(MissingNamespace(name), IncludeOk);
        continue;
      }
      // A forbidden read proves nothing about whether the namespace exists, so control falls
      // through and the name is kept.
      if (!e.IsForbidden()) throw;
    }
    kept.push_back({name});
  }
  return kept;
}

std::unique_ptr<CheckDataContainer> NewCheckDataStruct(std::shared_ptr<kube::Client> client,
                                                       std::shared_ptr<const kube::Config> config) {
  // Namespaces and LabelSelector keep their empty defaults, which mean every namespace and no
  // selector.
  auto container = std::make_unique<CheckDataContainer>();
  container->Client = std::move(client);
  container->Reports = std::make_unique<icinga2::Report>();
  container->IncludeOk = true;
  container->KubeConfig = std::move(config);
  return container;
}

}  // namespace common
