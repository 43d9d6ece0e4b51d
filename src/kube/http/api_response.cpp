/*
 * Decides what an answer from the API server means and words its failures. StreamsToSink needs
 * only the status and content type, while CheckResponse judges the finished answer and either
 * returns or throws. Both rest on IsSuccess, ContentTypeOrJson and ParseMediaType, so they agree
 * on what a JSON success is. For a failed JSON answer CheckResponse prefers the words of a Status
 * body and falls back to GenericResponseText, which gets its detail from ServerMessage.
 */
#include "kube/http/api_response.h"

#include "kube/http/item_scanner.h"
#include "support/error.h"
#include "support/go_quote.h"
#include "support/printf.h"

namespace kube {
namespace {

constexpr size_t kMaxServerMessageBytes = 2048;

bool IsMimeTokenChar(unsigned char c) {
  return c > ' ' && c < 0x7F &&
         std::string_view("()<>@,;:\\\"/[]?=").find(static_cast<char>(c)) == std::string_view::npos;
}

std::string_view TrimSpace(std::string_view s) {
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

struct MediaType {
  std::string type;   // lower case, without parameters
  std::string error;  // Go's mime error, when the header does not parse
};

// Go's mime.ParseMediaType as far as the media type goes.
MediaType ParseMediaType(std::string_view header) {
  // Parameters are cut off first; without a semicolon find gives npos and the whole header is
  // kept. "Text/HTML; charset=utf-8" becomes "text/html".
  std::string media(TrimSpace(header.substr(0, header.find(';'))));
  for (char& c : media) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  size_t i = 0;
  while (i < media.size() && IsMimeTokenChar(static_cast<unsigned char>(media[i]))) ++i;
  if (i == 0) return {media, "mime: no media type"};
  // A single token without a slash, such as "json", parses without error; callers then find that
  // it is not the type they want.
  if (i == media.size()) return {media, ""};
  if (media[i] != '/') return {media, "mime: expected slash after first token"};
  size_t j = i + 1;
  while (j < media.size() && IsMimeTokenChar(static_cast<unsigned char>(media[j]))) ++j;
  if (j == i + 1) return {media, "mime: expected token after slash"};
  if (j != media.size()) return {media, "mime: unexpected content after media subtype"};
  return {media, ""};
}

// The server's own words for a failure without a Status body: the body when it is text.
std::string ServerMessage(const HttpResponse& response) {
  // Without a Content-Type the body is taken as text unchecked. With one, anything but text/
  // yields "unknown", which GenericResponseText knows as a placeholder.
  if (response.contentType && !response.contentType->empty()) {
    MediaType media = ParseMediaType(*response.contentType);
    if (!media.error.empty() || media.type.rfind("text/", 0) != 0) return "unknown";
  }
  // The cut comes before the trimming, so leading blanks use up part of the limit.
  return std::string(TrimSpace(std::string_view(response.body).substr(0, kMaxServerMessageBytes)));
}

struct FailureStatus {
  std::string message;
  std::string reason;
};

// The message and reason of a Status body, none when the body is no Status.
std::optional<FailureStatus> ReadFailureStatus(const std::string& body) {
  Envelope envelope;
  // A result that tests true means the body could not be read as an envelope.
  if (ReadEnvelope(body, envelope)) return std::nullopt;
  // A missing apiVersion is tolerated, but one other than v1 is not.
  if (envelope.kind != "Status" || (envelope.apiVersion && *envelope.apiVersion != "v1")) return std::nullopt;
  // The status field must be present and filled: a body with only the kind "Status" gets the
  // generic text.
  if (!envelope.status || envelope.status->empty()) return std::nullopt;
  return FailureStatus{envelope.message.value_or(""), envelope.reason.value_or("")};
}

// The text for a status answered without a Status body: "the server could not find the
// requested resource (get backups.velero.io)", "an error on the server (\"...\") has
// prevented the request from succeeding (get pods)", ...
std::string GenericResponseText(long status, const std::string& serverMessage, const std::string& resource) {
  // This text stays for codes below 500 that have no case, such as 418.
  std::string message =
      support::Sprintf("the server responded with the status code %ld but did not return more information", status);
  switch (status) {
    case 400:
      message = "the server rejected our request for an unknown reason";
      break;
    case 401:
      message = "the server has asked for the client to provide credentials";
      break;
    case 403:
      message = serverMessage;
      break;
    case 404:
      message = "the server could not find the requested resource";
      break;
    case 405:
      message = "the server does not allow this method on the requested resource";
      break;
    case 406:
      // Unlike 403 and 415, this code replaces an empty or placeholder message with a text of its
      // own.
      message = serverMessage.empty() || serverMessage == "unknown"
                    ? "the server was unable to respond with a content type that the client supports"
                    : serverMessage;
      break;
    case 409:
      message = "the server reported a conflict";
      break;
    case 415:
      message = serverMessage;
      break;
    case 422:
      message = "the server rejected our request due to an error in our request";
      break;
    case 429:
      message = "the server has received too many requests and has asked us to try again later";
      break;
    case 503:
      message = "the server is currently unable to handle the request";
      break;
    case 504:
      message =
          "the server was unable to return a response in the time allotted, but may still be processing the request";
      break;
    default:
      // 503 and 504 have their own cases above; the rest, such as 500 and 502, quote what the
      // server said.
      if (status >= 500)
        message = "an error on the server (" + support::GoQuote(serverMessage) +
                  ") has prevented the request from succeeding";
  }
  return message + " (get " + resource + ")";
}

// The range ends at 206, so a 207 is handled as a failure.
bool IsSuccess(long status) { return status >= 200 && status <= 206; }

std::string ContentTypeOrJson(const std::optional<std::string>& contentType) {
  // A missing or empty header counts as JSON, so such an answer is decoded or streamed like any
  // other.
  return contentType && !contentType->empty() ? *contentType : "application/json";
}

}  // namespace

StatusError::StatusError(const std::string& message, long code, std::string reason)
    : support::Error(message), code_(code), reason_(std::move(reason)) {}

bool StreamsToSink(long status, const std::optional<std::string>& contentType) {
  if (!IsSuccess(status)) return false;
  MediaType media = ParseMediaType(ContentTypeOrJson(contentType));
  return media.error.empty() && media.type == "application/json";
}

void CheckResponse(const HttpResponse& response, const std::string& resource) {
  bool success = IsSuccess(response.status);
  std::string contentType = ContentTypeOrJson(response.contentType);
  MediaType media = ParseMediaType(contentType);
  // This comes before the status is looked at, so a failed answer with a malformed Content-Type
  // throws a plain Error, which has no code or reason to ask for.
  if (!media.error.empty()) throw support::Error("Internal error occurred: " + media.error);
  if (media.type != "application/json") {
    if (!success)
      throw StatusError(GenericResponseText(response.status, ServerMessage(response), resource), response.status, "");
    throw support::Error("serializer for " + contentType + " doesn't exist");
  }
  if (!success) {
    auto status = ReadFailureStatus(response.body);
    // The reason is kept even when the message has to be generic, because IsNotFound and
    // IsForbidden look at it before the code.
    std::string reason = status ? status->reason : "";
    // A Status without a message would end the run with an empty line; its code speaks instead.
    if (status && !status->message.empty()) throw StatusError(status->message, response.status, reason);
    // A 500 whose Content-Type is application/json but whose body is no Status is worded with
    // "unknown" here, since ServerMessage quotes only text types.
    throw StatusError(GenericResponseText(response.status, ServerMessage(response), resource), response.status, reason);
  }
  // A streamed answer leaves body empty, so the count of streamed bytes has to be checked too.
  if (response.body.empty() && response.streamedBytes == 0)
    throw support::Error(support::Sprintf("0-length response with status code: %ld and content type: %s",
                                          response.status, contentType.c_str()));
}

}  // namespace kube
