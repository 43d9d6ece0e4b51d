#pragma once
// What a client checks in its configuration when it is created.
#include "kube/config/config.h"

namespace kube {

// The checks a client makes when it is created from config (certificate material that
// parses, no CA together with insecure, a usable exec configuration, ...); contacts no
// server. Throws support::Error.
void CheckClientConfig(const Config& config);

}  // namespace kube
