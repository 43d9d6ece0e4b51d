// An API server's answer body read as a list of every kind the checks ask for, as a single
// object, and as the body of an error answer (a Status or anything else).
#include <cstdint>

#include "fuzz_input.h"
#include "kube/api/decode.h"
#include "kube/api/objects.h"
#include "kube/http/api_response.h"
#include "support/error.h"

namespace {

template <class... Kinds>
void DecodeListsOf(const std::string& body) {
  auto decode = [&]<class T>(T*) {
    try {
      kube::DecodeList<T>(body, "things");
    } catch (const support::Error&) {
    }
  };
  (decode(static_cast<Kinds*>(nullptr)), ...);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string body(fuzz::Text(data, size));
  DecodeListsOf<kube::Namespace, kube::Pod, kube::DaemonSet, kube::Deployment, kube::ReplicaSet, kube::StatefulSet,
                kube::Job, kube::Node, kube::Ingress, kube::VolumeAttachment, kube::PersistentVolume,
                kube::PersistentVolumeClaim, kube::VeleroBackup, kube::VeleroSchedule>(body);
  try {
    kube::DecodeObject<kube::PersistentVolume>(body, "persistentvolumes");
  } catch (const support::Error&) {
  }
  for (long status : {200L, 403L, 429L, 503L}) {
    kube::HttpResponse response;
    response.status = status;
    response.contentType = "application/json";
    response.body = body;
    try {
      kube::CheckResponse(response, "pods");
    } catch (const support::Error&) {
    }
  }
  return 0;
}
