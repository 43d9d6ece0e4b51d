#pragma once
// What an HTTP answer of the API server means, worded as the client library words it.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "kube/http/body_sink.h"
#include "support/error.h"

namespace kube {

// The room past the end of a body that the decoder reads ahead into (simdjson's padding):
// the transport leaves it, so that a body is not copied before decoding.
inline constexpr size_t kBodyPadding = 64;

struct HttpResponse {
  long status = 0;
  std::optional<std::string> contentType;  // the Content-Type header, when sent
  std::optional<std::string> retryAfter;   // the first Retry-After header, when sent
  std::string body;                        // decoded (gunzipped), with kBodyPadding spare capacity
  // When the request had a sink and the answer is a success in JSON: the sink that took the
  // body instead of `body`, and how many bytes it took.
  std::shared_ptr<BodySink> sink;
  size_t streamedBytes = 0;
};

// Whether an answer with this status and Content-Type goes to a sink: a success in JSON.
bool StreamsToSink(long status, const std::optional<std::string>& contentType);

// An answer that is no success, with what tells its cause apart as the client library tells
// it: the reason of its Status body, else its status code.
class StatusError : public support::Error {
 public:
  StatusError(const std::string& message, long code, std::string reason);
  long Code() const { return code_; }
  const std::string& Reason() const { return reason_; }  // empty when the body gave none
  // The object asked for does not exist.
  bool IsNotFound() const { return Is("NotFound", 404); }
  // The credentials may not make the request.
  bool IsForbidden() const { return Is("Forbidden", 403); }

 private:
  bool Is(const char* reason, long code) const { return reason_ == reason || (reason_.empty() && code_ == code); }

  long code_;
  std::string reason_;
};

// Throws for an answer that is not a success with a JSON body: StatusError for a failed
// answer, with a Status body's message verbatim, else the generic text by status code;
// support::Error for "serializer for text/html doesn't exist", "0-length response with status
// code: 200 and content type: ...". A success with a Status body is left to the decoder,
// which reads the body anyway.
void CheckResponse(const HttpResponse& response, const std::string& resource);

}  // namespace kube
