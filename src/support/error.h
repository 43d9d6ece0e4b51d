#pragma once
// The one error type of the platform layers: a failure that ends the run.
#include <stdexcept>

namespace support {

class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace support
