// Failed transfers in Go's words, and which of them the client tries again.
#include <gtest/gtest.h>

#include <cerrno>

#include "kube/http/transport_error.h"

namespace {

using kube::TransferFacts;

const std::string kUrl = "https://127.0.0.1:6443/api/v1/namespaces";

TransferFacts Facts(CURLcode code, long osErrno = 0, std::string message = "") {
  TransferFacts facts;
  facts.code = code;
  facts.osErrno = osErrno;
  facts.curlMessage = std::move(message);
  facts.host = "127.0.0.1";
  facts.remoteAddress = "127.0.0.1:6443";
  facts.scheme = "https";
  return facts;
}

TEST(TransferFailure, BeforeTheAnswer) {
  struct Case {
    TransferFacts facts;
    std::string message;
    bool retryable;
  } cases[] = {
      {Facts(CURLE_COULDNT_CONNECT, ECONNREFUSED, "Failed to connect to 127.0.0.1 port 6443"),
       "Get \"" + kUrl + "\": dial tcp 127.0.0.1:6443: connect: connection refused", false},
      {Facts(CURLE_COULDNT_CONNECT, EHOSTUNREACH),
       "Get \"" + kUrl + "\": dial tcp 127.0.0.1:6443: connect: no route to host", false},
      {Facts(CURLE_COULDNT_CONNECT, EADDRNOTAVAIL),
       "Get \"" + kUrl + "\": dial tcp 127.0.0.1:6443: connect: cannot assign requested address", false},
      {Facts(CURLE_COULDNT_RESOLVE_HOST), "Get \"" + kUrl + "\": dial tcp: lookup 127.0.0.1: no such host", false},
      {Facts(CURLE_OPERATION_TIMEDOUT, 0, "Connection timed out after 30001 milliseconds"),
       "Get \"" + kUrl + "\": dial tcp 127.0.0.1:6443: i/o timeout", false},
      {Facts(CURLE_GOT_NOTHING, 0, "Empty reply from server"), "Get \"" + kUrl + "\": EOF", true},
      {Facts(CURLE_SSL_CONNECT_ERROR, 0, "OpenSSL SSL_connect: SSL_ERROR_SYSCALL in connection to 127.0.0.1:6443"),
       "Get \"" + kUrl + "\": EOF", true},
      {Facts(CURLE_SSL_CONNECT_ERROR, 0, "error:0A00010B:SSL routines::wrong version number"),
       "Get \"" + kUrl + "\": http: server gave HTTP response to HTTPS client", false},
      {Facts(CURLE_SSL_CONNECT_ERROR, 0, "error:0A000412:SSL routines::sslv3 alert bad certificate"),
       "Get \"" + kUrl + "\": remote error: tls: bad certificate", false},
      {Facts(CURLE_SSL_CONNECT_ERROR, 0, "error:0A00045C:SSL routines::tlsv13 alert certificate required"),
       "Get \"" + kUrl + "\": remote error: tls: certificate required", false},
      {Facts(CURLE_SSL_CONNECT_ERROR, 0,
             "OpenSSL/3.0.11: error:0A000413:SSL routines::sslv3 alert unsupported certificate"),
       "Get \"" + kUrl + "\": remote error: tls: unsupported certificate", false},
      {Facts(CURLE_SSL_CONNECT_ERROR, 0, "error:0A000126:SSL routines::unexpected eof while reading"),
       "Get \"" + kUrl + "\": EOF", true},
      {Facts(CURLE_TOO_MANY_REDIRECTS), "Get \"" + kUrl + "\": stopped after 10 redirects", false},
      {Facts(CURLE_HTTP2, 0, "HTTP/2 stream 1 was not closed cleanly before end of the underlying stream"),
       "Get \"" + kUrl + "\": http2: client connection lost", true},
      {Facts(CURLE_HTTP2_STREAM, 0, "HTTP/2 stream 3 was not closed cleanly: INTERNAL_ERROR (err 2)"),
       "Get \"" + kUrl + "\": stream error: stream ID 3; INTERNAL_ERROR; received from peer", false},
  };
  for (const auto& c : cases) {
    auto error = kube::DescribeTransferFailure(c.facts, kUrl);
    EXPECT_EQ(error.message, c.message);
    EXPECT_EQ(error.retryable, c.retryable) << c.message;
  }
}

TEST(TransferFailure, ResetNamesBothEnds) {
  TransferFacts facts = Facts(CURLE_RECV_ERROR, ECONNRESET, "Recv failure: Connection reset by peer");
  facts.localAddress = "127.0.0.1:51234";
  auto error = kube::DescribeTransferFailure(facts, kUrl);
  EXPECT_EQ(error.message,
            "Get \"" + kUrl + "\": read tcp 127.0.0.1:51234->127.0.0.1:6443: read: connection reset by peer");
  EXPECT_EQ(error.cause, "read tcp 127.0.0.1:51234->127.0.0.1:6443: read: connection reset by peer");
  EXPECT_TRUE(error.retryable);
}

TEST(TransferFailure, TlsFindings) {
  TransferFacts facts =
      Facts(CURLE_PEER_FAILED_VERIFICATION, 0, "SSL certificate problem: unable to get local issuer certificate");
  facts.verifyError = "x509: certificate signed by unknown authority";
  EXPECT_EQ(kube::DescribeTransferFailure(facts, kUrl).message,
            "Get \"" + kUrl + "\": tls: failed to verify certificate: x509: certificate signed by unknown authority");
  TransferFacts slow = Facts(CURLE_OPERATION_TIMEDOUT);
  slow.tlsHandshakeTimedOut = true;
  EXPECT_EQ(kube::DescribeTransferFailure(slow, kUrl).message, "Get \"" + kUrl + "\": net/http: TLS handshake timeout");
}

TEST(TransferFailure, ThroughAProxy) {
  TransferFacts refused = Facts(CURLE_COULDNT_CONNECT, ECONNREFUSED);
  refused.proxyAddress = "proxy.corp:3128";
  EXPECT_EQ(kube::DescribeTransferFailure(refused, kUrl).message,
            "Get \"" + kUrl + "\": proxyconnect tcp: dial tcp proxy.corp:3128: connect: connection refused");
  TransferFacts denied = Facts(CURLE_RECV_ERROR, 0, "CONNECT tunnel failed, response 403");
  denied.proxyAddress = "proxy.corp:3128";
  denied.proxyConnectCode = 403;
  EXPECT_EQ(kube::DescribeTransferFailure(denied, kUrl).message, "Get \"" + kUrl + "\": Forbidden");
}

// Once the answer has begun, Go reads the rest as the body: no retry, another wording.
TEST(TransferFailure, DuringTheBody) {
  TransferFacts cut = Facts(CURLE_PARTIAL_FILE, 0, "transfer closed with 1024 bytes remaining to read");
  cut.responseStarted = true;
  auto error = kube::DescribeTransferFailure(cut, kUrl);
  EXPECT_EQ(error.message, "unexpected error when reading response body. Please retry. Original error: unexpected EOF");
  EXPECT_FALSE(error.retryable);

  TransferFacts reset = Facts(CURLE_RECV_ERROR, ECONNRESET);
  reset.responseStarted = true;
  EXPECT_FALSE(kube::DescribeTransferFailure(reset, kUrl).retryable);

  TransferFacts stream = Facts(CURLE_HTTP2_STREAM, 0, "HTTP/2 stream 5 was not closed cleanly: CANCEL (err 8)");
  stream.responseStarted = true;
  EXPECT_EQ(kube::DescribeTransferFailure(stream, kUrl).message,
            "stream error when reading response body, may be caused by closed connection. Please retry. Original "
            "error: stream error: stream ID 5; CANCEL; received from peer");

  TransferFacts huge = Facts(CURLE_WRITE_ERROR);
  huge.responseStarted = true;
  huge.bodyTooLarge = true;
  EXPECT_EQ(kube::DescribeTransferFailure(huge, kUrl).message,
            "Get \"" + kUrl + "\": the answer is larger than 1024 MiB");
  TransferFacts hugeStream = Facts(CURLE_HTTP2_STREAM, 0, "HTTP/2 stream 1 was not closed cleanly: CANCEL (err 8)");
  hugeStream.responseStarted = true;
  hugeStream.bodyTooLarge = true;
  EXPECT_EQ(kube::DescribeTransferFailure(hugeStream, kUrl).message,
            "Get \"" + kUrl + "\": the answer is larger than 1024 MiB");

  TransferFacts stalled =
      Facts(CURLE_OPERATION_TIMEDOUT, 0, "Operation too slow. Less than 1 bytes/sec transferred the last 120 seconds");
  stalled.responseStarted = true;
  EXPECT_EQ(
      kube::DescribeTransferFailure(stalled, kUrl).message,
      "unexpected error when reading response body. Please retry. Original error: no data received for 120 seconds");
}

TEST(TransferFailure, FinalMessageNamesAnEarlierAttemptThatReadDifferently) {
  const std::string get = "Get \"" + kUrl + "\": ";
  kube::TransferError eof{get + "EOF", "EOF", true};
  kube::TransferError reset{get + "read tcp 127.0.0.1:40001->127.0.0.1:6443: read: connection reset by peer",
                            "read tcp 127.0.0.1:40001->127.0.0.1:6443: read: connection reset by peer", true};
  kube::TransferError otherPort = reset;
  otherPort.message.replace(otherPort.message.find("40001"), 5, "40002");
  otherPort.cause.replace(otherPort.cause.find("40001"), 5, "40002");
  struct Case {
    kube::TransferError final;
    std::optional<kube::TransferError> previous;
    std::string message;
  } cases[] = {
      {eof, std::nullopt, get + "EOF"},
      {eof, eof, get + "EOF"},
      {eof, reset, get + "EOF - error from a previous attempt: " + reset.cause},
      {reset, otherPort, reset.message + " - error from a previous attempt: " + otherPort.cause},
  };
  for (const Case& c : cases) EXPECT_EQ(kube::WithPreviousAttempt(c.final, c.previous), c.message);
}

}  // namespace
