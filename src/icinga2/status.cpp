#include "icinga2/status.h"

namespace icinga2 {

Status CombineReportStatus(Status a, Status b) {
  // An explicit ranking: Unknown (3) ranks below Warning (1), so no numeric max.
  if (a == STATUS_CRITICAL || b == STATUS_CRITICAL) return STATUS_CRITICAL;
  if (a == STATUS_WARNING || b == STATUS_WARNING) return STATUS_WARNING;
  if (a == STATUS_UNKNOWN || b == STATUS_UNKNOWN) return STATUS_UNKNOWN;
  return STATUS_OK;
}

std::string StatusToString(Status status) {
  switch (status) {
    case STATUS_OK:
      return "Ok";
    case STATUS_WARNING:
      return "Warning";
    case STATUS_CRITICAL:
      return "Critical";
    case STATUS_UNKNOWN:
      return "Unknown";
    default:
      return "Invalid";
  }
}

Status StatusForReplicaMismatch(int32_t current, int32_t desired) {
  // The difference wraps like the API's int32 arithmetic; unsigned math avoids UB.
  auto diff = static_cast<int32_t>(static_cast<uint32_t>(desired) - static_cast<uint32_t>(current));
  int64_t absDiff = diff < 0 ? -static_cast<int64_t>(diff) : diff;
  if (absDiff > 1 || desired == 1) return STATUS_CRITICAL;
  return STATUS_WARNING;
}

}  // namespace icinga2
