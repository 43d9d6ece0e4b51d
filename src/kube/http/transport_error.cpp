#include "kube/http/transport_error.h"

#include <optional>

#include "support/go_quote.h"
#include "support/printf.h"

namespace kube {
namespace {

// What the transport found itself: its own limits, which Go's client does not have, and a body
// it could not decode.
std::optional<std::string> OwnCause(const TransferFacts& facts) {
  if (facts.code == CURLE_OPERATION_TIMEDOUT && !facts.tlsHandshakeTimedOut &&
      facts.curlMessage.find("too slow") != std::string::npos)
    return support::Sprintf("no data received for %ld seconds", kStallSeconds);
  // Refusing the body ends an HTTP/1.1 transfer with a write error, an HTTP/2 one with a stream error.
  if (facts.bodyTooLarge) return support::Sprintf("the answer is larger than %zu MiB", kMaxBodyBytes >> 20);
  if (facts.decodeFault) return facts.decodeFault;
  return std::nullopt;
}

}  // namespace

TransferError DescribeTransferFailure(const TransferFacts& facts, const std::string& url) {
  TransferError error;
  if (auto own = OwnCause(facts)) {
    error.cause = *own;
  } else {
    net::TransferCause cause = net::DescribeTransferCause(facts);
    error.cause = std::move(cause.text);
    error.retryable = cause.connectionLost;
  }
  if (!facts.responseStarted || facts.bodyTooLarge) {
    error.message = "Get " + support::GoQuote(url) + ": " + error.cause;
    return error;
  }
  // Once the answer has begun, Go reads the rest as the body and does not try again.
  error.retryable = false;
  const char* prefix = error.cause.rfind("stream error:", 0) == 0
                           ? "stream error when reading response body, may be caused by closed connection. Please "
                             "retry. Original error: "
                           : "unexpected error when reading response body. Please retry. Original error: ";
  error.message = prefix + error.cause;
  return error;
}

std::string WithPreviousAttempt(const TransferError& final, const std::optional<TransferError>& previous) {
  if (!previous || previous->message == final.message) return final.message;
  return final.message + " - error from a previous attempt: " + previous->cause;
}

}  // namespace kube
