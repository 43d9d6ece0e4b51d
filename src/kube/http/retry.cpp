#include "kube/http/retry.h"

#include <charconv>

namespace kube {

std::optional<long long> ParseRetryAfter(std::string_view value) {
  bool plus = !value.empty() && value[0] == '+';
  if (plus) value.remove_prefix(1);
  if (value.empty() || (plus && value[0] == '-')) return std::nullopt;
  long long seconds = 0;
  auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), seconds);
  if (error != std::errc() || end != value.data() + value.size()) return std::nullopt;
  return seconds;
}

std::optional<std::chrono::seconds> ServerRetryWait(long status, const std::optional<std::string>& retryAfter) {
  if (status != 429 && status < 500) return std::nullopt;
  if (!retryAfter) return std::nullopt;
  auto seconds = ParseRetryAfter(*retryAfter);
  if (!seconds) return std::nullopt;
  return std::chrono::seconds(*seconds < 0 ? 0 : *seconds);
}

}  // namespace kube
