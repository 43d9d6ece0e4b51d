#include "commands/kubeconfig.h"

#include <sys/stat.h>

#include <cstdlib>

#include "commands/root.h"
#include "common/constants.h"
#include "kube/config/in_cluster.h"
#include "kube/config/kubeconfig_file.h"
#include "kube/http/request_headers.h"
#include "support/path_clean.h"

namespace commands {
namespace {

// $HOME/.kube/config when it names something other than a directory, else empty.
std::string DefaultKubeConfigPath() {
  const char* home = std::getenv("HOME");
  std::string path;
  if (home != nullptr && *home != '\0') path = support::CleanPath(std::string(home) + "/.kube/config");
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return "";
  return path;
}

}  // namespace

std::pair<std::shared_ptr<const kube::Config>, std::shared_ptr<kube::Client>> GetKubeConfig() {
  std::string path = OptKubeConfigPath;
  if (path.empty()) path = DefaultKubeConfigPath();
  std::shared_ptr<kube::Config> config;
  if (!path.empty()) {
    config = std::make_shared<kube::Config>(kube::LoadKubeconfigFile(path));
  } else {
    config = std::make_shared<kube::Config>(kube::InClusterConfig());
    if (!OptKubeApiUrl.empty()) config->host = OptKubeApiUrl;
  }
  config->userAgent = kube::UserAgent("orvasse", common::GitTag, common::GitCommit);
  auto client = kube::Client::Create(config);
  return {config, client};
}

}  // namespace commands
