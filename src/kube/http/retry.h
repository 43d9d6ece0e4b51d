#pragma once
// When the client library tries a GET again, and how long it waits first.
#include <chrono>
#include <optional>
#include <string>

namespace kube {

inline constexpr int kMaxRetries = 10;
// The wait before trying again after a reset connection or an early end of stream.
inline constexpr std::chrono::seconds kTransportRetryWait{1};

// The wait a 429 or 5xx answer asks for with a Retry-After in whole seconds, read as Go's
// strconv.Atoi reads them (an HTTP date is not taken); nothing for any other answer. A
// negative value means no wait; the longest wait is the longest Go's time.Duration holds.
std::optional<std::chrono::seconds> ServerRetryWait(long status, const std::optional<std::string>& retryAfter);

}  // namespace kube
