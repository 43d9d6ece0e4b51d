// What an exec credential plugin prints, read for both API versions the client speaks.
#include <cstdint>

#include "fuzz_input.h"
#include "kube/config/exec_credential_codec.h"
#include "support/error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (const char* version : {"client.authentication.k8s.io/v1", "client.authentication.k8s.io/v1beta1"}) {
    try {
      kube::DecodeExecCredential(fuzz::Text(data, size), version);
    } catch (const support::Error&) {
    }
  }
  return 0;
}
