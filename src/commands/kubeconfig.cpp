/*
 * Chooses where the connection settings come from and builds the client on them. A path given by
 * option wins, then the default file under the home directory, then the in-cluster configuration.
 * A path given by option is not tested first, so a wrong one never falls through to the other
 * sources.
 */
#include "commands/kubeconfig.h"

#include <cstdlib>

#include "cli/command.h"
#include "commands/options.h"
#include "common/constants.h"
#include "kube/api/client.h"
#include "kube/config/config.h"
#include "kube/config/in_cluster.h"
#include "kube/config/kubeconfig_file.h"
#include "kube/http/request_headers.h"
#include "support/disk_file_system.h"
#include "support/path_clean.h"

namespace commands {
namespace {

// $HOME/.kube/config when it names something other than a directory, else empty.
std::string DefaultKubeConfigPath(const support::FileSystem& files) {
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') return "";
  std::string path = support::CleanPath(std::string(home) + "/.kube/config");
  support::PathStatus status = files.Stat(path);
  // A failed Stat counts as no file, which sends the caller on to the in-cluster configuration.
  return status.error == 0 && !status.isDirectory ? path : "";
}

}  // namespace

std::pair<std::shared_ptr<const kube::Config>, std::shared_ptr<kube::Client>> GetKubeConfig() {
  const support::DiskFileSystem disk;
  std::string path = OptKubeConfigPath;
  if (path.empty()) path = DefaultKubeConfigPath(disk);
  std::shared_ptr<kube::Config> config;
  if (!path.empty()) {
    config = std::make_shared<kube::Config>(kube::LoadKubeconfigFile(path, disk, OptKubeContext));
  } else {
    if (!OptKubeContext.empty())
      throw cli::UsageError(
          "flag \"--context\" needs a kubeconfig file: neither --kubeconfig nor $HOME/.kube/config "
          "names one");
    config = std::make_shared<kube::Config>(kube::InClusterConfig(disk));
    // Applies to the in-cluster configuration only; with a kubeconfig file the option has no
    // effect.
    if (!OptKubeApiUrl.empty()) config->host = OptKubeApiUrl;
  }
  // The configuration is completed before the client is created from it, and the caller receives
  // the same object as const.
  config->userAgent = kube::UserAgent("orvasse", common::GitTag, common::GitCommit);
  auto client = kube::Client::Create(config);
  return {config, client};
}

}  // namespace commands
