#pragma once
// One read request to the API server, as the connection sends it and its messages name it.
#include <functional>
#include <memory>
#include <string>

#include "kube/http/body_sink.h"

namespace kube {

struct ApiRequest {
  std::string path;      // not yet escaped, without the server's path prefix
  std::string query;     // escaped, without "?"; empty for none
  std::string resource;  // "pods", "deployments.apps", "persistentvolumes pv-1": what "(get ...)" names
  // Makes the sink each attempt streams a successful JSON answer into; none: the body is kept.
  std::function<std::shared_ptr<BodySink>()> newSink;
};

}  // namespace kube
