#include "support/timestamp.h"

#include <ctime>

namespace support {

Timestamp Now() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return {ts.tv_sec, static_cast<int32_t>(ts.tv_nsec)};
}

Timestamp AddSeconds(Timestamp t, int64_t seconds) { return {t.unixSeconds + seconds, t.nanos}; }

}  // namespace support
