#pragma once
// Where a successful JSON answer's bytes go as they arrive, instead of being held whole.
#include <string_view>

namespace kube {

class BodySink {
 public:
  virtual ~BodySink() = default;
  // The next decoded (gunzipped) bytes of the body. Never throws.
  virtual void Write(std::string_view bytes) noexcept = 0;
};

}  // namespace kube
