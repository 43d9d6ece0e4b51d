#pragma once
// One read request to the API server, as the connection sends it and its messages name it.
#include <string>

namespace kube {

struct ApiRequest {
  std::string path;      // not yet escaped, without the server's path prefix
  std::string query;     // escaped, without "?"; empty for none
  std::string resource;  // "pods", "deployments.apps", "persistentvolumes pv-1": what "(get ...)" names
};

}  // namespace kube
