#include "kube/http/retry.h"

#include <algorithm>

#include "support/go_atoi.h"

namespace kube {
namespace {

// Go counts a wait in nanoseconds as int64, so no wait it takes is longer than this; a larger
// Retry-After would overflow our clock's arithmetic too.
constexpr long long kLongestWaitSeconds = 9223372036;

}  // namespace

std::optional<std::chrono::seconds> ServerRetryWait(long status, const std::optional<std::string>& retryAfter) {
  if (status != 429 && status < 500) return std::nullopt;
  if (!retryAfter) return std::nullopt;
  auto seconds = support::GoAtoi(*retryAfter);
  if (!seconds) return std::nullopt;
  return std::chrono::seconds(std::clamp<long long>(*seconds, 0, kLongestWaitSeconds));
}

}  // namespace kube
