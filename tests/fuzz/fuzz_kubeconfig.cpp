// The kubeconfig loader on any text: the file itself, the files it names (relative ones next to
// it), and the client-side checks of the configuration it gives. Only support::Error may leave.
#include <cstdint>

#include "fuzz_input.h"
#include "kube/config/client_config_check.h"
#include "kube/config/kubeconfig_file.h"
#include "memory_file_system.h"
#include "support/error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Everything after a form feed is the content of the files the kubeconfig may name.
  std::vector<std::string> parts = fuzz::Split(fuzz::Text(data, size), '\f');
  testing_files::MemoryFileSystem files;
  files.AddFile("/home/u/.kube/config", parts[0]);
  const std::string other = parts.size() > 1 ? parts[1] : "token-from-file\n";
  for (const char* name : {"ca.crt", "client.crt", "client.key", "token", "certs/ca.pem"})
    files.AddFile(std::string("/home/u/.kube/") + name, other);
  files.AddFile("/var/run/secrets/kubernetes.io/serviceaccount/token", other);
  try {
    kube::Config config = kube::LoadKubeconfigFile("/home/u/.kube/config", files);
    kube::CheckClientConfig(config);
  } catch (const support::Error&) {
  }
  return 0;
}
