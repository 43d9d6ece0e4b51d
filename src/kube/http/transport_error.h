#pragma once
// A failed transfer described as the client library describes it, and whether it would try
// again.
#include <cstddef>
#include <optional>
#include <string>

#include "net/transfer_failure.h"

namespace kube {

// A transfer that receives nothing for this long is given up: the API server ends a request
// itself after 60 s, so two minutes of silence means the answer will not come.
inline constexpr long kStallSeconds = 120;
// A body past this size ends the transfer with an error rather than exhausting memory.
inline constexpr size_t kMaxBodyBytes = size_t{1} << 30;

// The connection's facts and how far the answer had come.
struct TransferFacts : net::TransferFacts {
  bool responseStarted = false;  // the final answer's headers had arrived
  bool bodyTooLarge = false;
  std::optional<std::string> decodeFault;  // the body's Content-Encoding could not be undone
};

struct TransferError {
  std::string message;     // `Get "<url>": dial tcp 127.0.0.1:6443: connect: connection refused`
  std::string cause;       // the same without `Get "<url>": `, as a later attempt's message quotes it
  bool retryable = false;  // a reset or early end before the answer: tried again after 1 s
};

// url is the request URL as messages show it.
TransferError DescribeTransferFailure(const TransferFacts& facts, const std::string& url);

// The message of a request that failed for good, naming the latest earlier attempt that failed
// to connect or read, as Go's client does: unless both read the same, the final message gets
// ` - error from a previous attempt: <that attempt's cause>`.
std::string WithPreviousAttempt(const TransferError& final, const std::optional<TransferError>& previous);

}  // namespace kube
