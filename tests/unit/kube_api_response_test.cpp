// What an HTTP answer means: the library's texts for failed answers.
#include <gtest/gtest.h>

#include "fixtures.h"
#include "kube/http/api_response.h"
#include "support/error.h"

namespace {

using kube::HttpResponse;

using testing_files::ReadFixture;

// Turns the outcome of CheckResponse into a string that one EXPECT_EQ can compare: the text of the
// support::Error it throws, or "(none)" when it accepts the answer. The resource is what the
// generic texts repeat as "(get namespaces)". An exception of another type is not caught here and
// fails the test.
std::string ResponseError(const HttpResponse& response, const std::string& resource = "namespaces") {
  try {
    kube::CheckResponse(response, resource);
  } catch (const support::Error& e) {
    return e.what();
  }
  return "(none)";
}

// Optional because an answer may carry no Content-Type at all; the tests pass std::nullopt for
// that, and such a body is read as JSON.
const std::optional<std::string> kJson = "application/json";
const std::optional<std::string> kText = "text/plain; charset=utf-8";

// When the body is a Status with a message, that message is the whole error: no generic wording
// and no "(get ...)" suffix is added around it.
TEST(ApiResponse, StatusBodiesGiveTheirMessageVerbatim) {
  EXPECT_EQ(ResponseError({401, kJson, {}, ReadFixture("api-errors/status-401-unauthorized.json")}), "Unauthorized");
  EXPECT_EQ(ResponseError({403, kJson, {}, ReadFixture("api-errors/status-403-list-namespaces.json")}),
            "namespaces is forbidden: User \"system:serviceaccount:monitoring:icinga-agent\" cannot list resource "
            "\"namespaces\" in API group \"\" at the cluster scope");
  // There is no Content-Type here, yet the Status is still found and its message used.
  EXPECT_EQ(ResponseError({500,
                           std::nullopt,
                           {},
                           R"({"kind":"Status","apiVersion":"v1","metadata":{},"status":"Failure",)"
                           R"("message":"Internal error occurred: etcdserver: request timed out","code":500})"}),
            "Internal error occurred: etcdserver: request timed out");
  EXPECT_EQ(ResponseError(
                {404, kJson, {}, R"({"kind":"Status","status":"Failure","message":"pods \u0022x\u0022 not found"})"}),
            "pods \"x\" not found");
  // A Status without a message would end the run with an empty line; its code speaks instead.
  EXPECT_EQ(ResponseError({403, kJson, {}, R"({"kind":"Status","apiVersion":"v1","status":"Failure"})"}),
            "unknown (get namespaces)");
}

// Without a Status message the code picks the text, and the code also decides whether the body
// counts. For 403, 406 and 415 a plain text body replaces the fixed wording, trimmed of its
// newline; for 404 and 429 the body is ignored. For 500 and 502 the body is quoted inside the
// sentence with its own quotes escaped, and a JSON body that is no Status reads as "unknown".
// Codes with no wording of their own, such as 418, are named by number, and so is 302, since a
// redirect that gets this far is a failure too.
TEST(ApiResponse, GenericTextsByStatusCode) {
  struct Case {
    long status;
    std::optional<std::string> contentType;
    std::string body;
    std::string resource;
    std::string error;
  } cases[] = {
      {401, std::nullopt, "", "namespaces",
       "the server has asked for the client to provide credentials (get namespaces)"},
      {403, kText, "Forbidden by proxy\n", "namespaces", "Forbidden by proxy (get namespaces)"},
      {403, kJson, "{}", "pods", "unknown (get pods)"},
      {404, kText, "404 page not found\n", "backups.velero.io",
       "the server could not find the requested resource (get backups.velero.io)"},
      {404, kText, "404 page not found\n", "persistentvolumes pv-1",
       "the server could not find the requested resource (get persistentvolumes pv-1)"},
      {400, kText, "", "pods", "the server rejected our request for an unknown reason (get pods)"},
      {405, kText, "", "pods", "the server does not allow this method on the requested resource (get pods)"},
      {406, kJson, "{}", "pods",
       "the server was unable to respond with a content type that the client supports (get pods)"},
      {406, kText, "only protobuf", "pods", "only protobuf (get pods)"},
      {409, kText, "", "pods", "the server reported a conflict (get pods)"},
      {415, kText, "no such type", "pods", "no such type (get pods)"},
      {422, kText, "", "pods", "the server rejected our request due to an error in our request (get pods)"},
      {429, kText, "Too many requests, please try again later.\n", "pods",
       "the server has received too many requests and has asked us to try again later (get pods)"},
      {503, kText, "", "pods", "the server is currently unable to handle the request (get pods)"},
      {504, kText, "", "pods",
       "the server was unable to return a response in the time allotted, but may still be processing the request (get "
       "pods)"},
      {500, "text/html", "<h1>oops \"x\"</h1>\n", "pods",
       "an error on the server (\"<h1>oops \\\"x\\\"</h1>\") has prevented the request from succeeding (get pods)"},
      {502, kJson, "{\"error\":1}", "pods",
       "an error on the server (\"unknown\") has prevented the request from succeeding (get pods)"},
      {418, kText, "", "pods",
       "the server responded with the status code 418 but did not return more information (get pods)"},
      {302, kText, "", "pods",
       "the server responded with the status code 302 but did not return more information (get pods)"},
  };
  // The message prints code and body together because several rows share a code and differ only in
  // the body.
  for (const auto& c : cases)
    EXPECT_EQ(ResponseError({c.status, c.contentType, {}, c.body}, c.resource), c.error) << c.status << " " << c.body;
}

// The order of the two steps shows in the count. The first 2048 bytes are two spaces and 2046 x's,
// and trimming then leaves 2046; trimming first would leave 2048.
TEST(ApiResponse, ServerMessageIsCutAt2048BytesThenTrimmed) {
  std::string body = "  " + std::string(3000, 'x');
  EXPECT_EQ(ResponseError({500, kText, {}, body}, "pods"),
            "an error on the server (\"" + std::string(2046, 'x') +
                "\") has prevented the request from succeeding (get pods)");
}

// A reason in the body outranks the HTTP code. A 404 with reason "Gone" is not a not-found, while
// a 410 with reason "NotFound" is one. Only when the reason is empty, as with a plain text body,
// does the code 404 or 403 decide.
TEST(ApiResponse, FailuresTellNotFoundAndForbiddenByTheirReasonElseTheirCode) {
  struct Case {
    long status;
    std::optional<std::string> contentType;
    std::string body;
    std::string reason;
    bool notFound, forbidden;
  } cases[] = {
      {404, kJson,
       R"({"kind":"Status","apiVersion":"v1","metadata":{},"status":"Failure","message":"namespaces \"x\" not found",)"
       R"("reason":"NotFound","details":{"name":"x","kind":"namespaces"},"code":404})",
       "NotFound", true, false},
      {404, kText, "404 page not found\n", "", true, false},
      {404, kJson, R"({"kind":"Status","status":"Failure","message":"gone","reason":"Gone"})", "Gone", false, false},
      {403, kJson, ReadFixture("api-errors/status-403-list-namespaces.json"), "Forbidden", false, true},
      {403, kText, "Forbidden by proxy\n", "", false, true},
      {410, kJson, R"({"kind":"Status","status":"Failure","message":"x","reason":"NotFound"})", "NotFound", true,
       false},
      {500, kJson, R"({"kind":"Status","status":"Failure","message":"x","reason":"InternalError"})", "InternalError",
       false, false},
      {401, kJson, ReadFixture("api-errors/status-401-unauthorized.json"), "Unauthorized", false, false},
  };
  // The code is put in the trace because the assertions below do not print which row they belong
  // to.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    // Only StatusError is caught, so this also checks the type thrown: a plain support::Error
    // would escape and fail the test. ADD_FAILURE covers the case where nothing is thrown.
    try {
      kube::CheckResponse({c.status, c.contentType, {}, c.body}, "namespaces x");
      ADD_FAILURE() << "no error";
    } catch (const kube::StatusError& e) {
      // Code() stays the HTTP code of the answer even where the reason points elsewhere, as in the
      // 410 row.
      EXPECT_EQ(e.Code(), c.status);
      EXPECT_EQ(e.Reason(), c.reason);
      EXPECT_EQ(e.IsNotFound(), c.notFound);
      EXPECT_EQ(e.IsForbidden(), c.forbidden);
    }
  }
}

// A success code is not enough: the media type must parse, must have a decoder, and the body must
// not be empty. Parameters such as charset do not affect the choice of decoder but are repeated in
// the error text. A missing Content-Type counts as application/json, and the empty-body text names
// it as such.
TEST(ApiResponse, SuccessesThatCannotBeDecoded) {
  EXPECT_EQ(ResponseError({200, "text/html", {}, "<html></html>"}), "serializer for text/html doesn't exist");
  EXPECT_EQ(ResponseError({200, "text/html; charset=utf-8", {}, "<html></html>"}),
            "serializer for text/html; charset=utf-8 doesn't exist");
  EXPECT_EQ(ResponseError({200, std::nullopt, {}, ""}),
            "0-length response with status code: 200 and content type: application/json");
  EXPECT_EQ(ResponseError({200, "application/json;charset=utf-8", {}, ""}),
            "0-length response with status code: 200 and content type: application/json;charset=utf-8");
  // "/json" has nothing before the slash, so it fails as a media type before any decoder is looked
  // up, and its valid body does not help.
  EXPECT_EQ(ResponseError({200, "/json", {}, "{}"}), "Internal error occurred: mime: no media type");
  EXPECT_EQ(ResponseError({200, "application/json", {}, "{}"}), "(none)");
  // 203 is accepted like 200, so success is not tied to one code.
  EXPECT_EQ(ResponseError({203, std::nullopt, {}, "{}"}), "(none)");
}

}  // namespace
