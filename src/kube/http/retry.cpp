#include "kube/http/retry.h"

#include "support/go_atoi.h"

namespace kube {

std::optional<std::chrono::seconds> ServerRetryWait(long status, const std::optional<std::string>& retryAfter) {
  if (status != 429 && status < 500) return std::nullopt;
  if (!retryAfter) return std::nullopt;
  auto seconds = support::GoAtoi(*retryAfter);
  if (!seconds) return std::nullopt;
  return std::chrono::seconds(*seconds < 0 ? 0 : *seconds);
}

}  // namespace kube
