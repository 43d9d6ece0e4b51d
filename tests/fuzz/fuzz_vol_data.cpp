// A volume folder's vol_data.json as the kubelet (or anything else) may have left it.
#include <cstdint>

#include "commands/volume_folders.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  commands::DecodeVolDataJson(fuzz::Text(data, size));
  return 0;
}
