// The Go-style readers of times and numbers that outside text reaches: RFC 3339 timestamps of
// objects (and the error text of a refused one), Retry-After values, integer literals and
// truth values of options, Go's Atoi.
#include <cstdint>

#include "fuzz_input.h"
#include "kube/http/retry.h"
#include "support/go_atoi.h"
#include "support/int_literal.h"
#include "support/rfc_time.h"
#include "support/time_parse_error.h"
#include "support/timestamp.h"
#include "support/timestamp_format.h"
#include "support/truth_value.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text = fuzz::Text(data, size);
  if (auto time = support::ParseRfc3339(text)) {
    // Parsed times are printed in these forms, at any offset from now.
    support::FormatDefaultTimestamp(*time);
    support::FormatRfc850Utc(*time);
  } else {
    support::Rfc3339ParseErrorText(text);
  }
  kube::ServerRetryWait(429, std::string(text));
  support::ParseIntLiteral(text);
  support::GoAtoi(text);
  support::ParseTruthValue(text);
  return 0;
}
