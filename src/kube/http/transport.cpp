/*
 * Runs HTTP GETs on one libcurl multi handle, without threads of its own. Start sets up an
 * Exchange and adds it to the handle; Await and Wait then call Pump in a loop, during which
 * libcurl calls OnHeader and OnBody to fill the Exchange in. Finish turns an ended Exchange into a
 * response or a described error. An Exchange stays in exchanges_ until Await or Cancel removes it,
 * or the Transport is destroyed. Only For takes a lock, so calls on one Transport must not
 * overlap.
 */
#include "kube/http/transport.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "kube/http/api_response.h"
#include "kube/http/body_decoder.h"
#include "net/address.h"
#include "net/header_field.h"
#include "net/tls_observer.h"
#include "support/error.h"

namespace kube {
namespace {

using Clock = std::chrono::steady_clock;

constexpr long kConnectTimeoutMs = 30000;
constexpr auto kHandshakeTimeout = std::chrono::seconds(10);
// Caps each sleep so that the handshake limit is looked at about once a second even when no socket
// stirs; a stuck handshake thus ends after 10 to about 11 seconds.
constexpr auto kPollSlice = std::chrono::seconds(1);
constexpr long kKeepAliveSeconds = 30;
constexpr long kMaxRedirects = 10;
constexpr long kMaxIdleConnections = 32;

// "ip:port" of a transfer's end, empty when libcurl does not know it.
std::string EndText(const char* ip, long port) {
  return ip == nullptr || *ip == '\0' ? "" : net::JoinHostPort(ip, port);
}

}  // namespace

// One transfer, from Start to Finish. libcurl holds raw pointers to this object and to members
// such as errorBuffer and tls, so it must not move while its easy handle is in use; exchanges_
// therefore holds it through a unique_ptr.
struct Transport::Exchange {
  Id id = 0;
  HttpRequest request;
  net::CurlEasy easy;
  net::CurlList headers;
  net::CurlList connectTo;
  std::shared_ptr<net::TlsObservation> tls = std::make_shared<net::TlsObservation>();
  char errorBuffer[CURL_ERROR_SIZE] = {};
  bool acceptsGzip = false;  // asked for gzip, so undoes the Content-Encoding
  // The answer as it arrives; a new header block (after a redirect) starts it afresh.
  long status = 0;
  bool headersComplete = false;
  std::optional<std::string> contentType;
  std::optional<std::string> contentEncoding;
  std::optional<std::string> retryAfter;
  std::string body;
  bool bodyStarted = false;
  bool streaming = false;  // the body goes to request.sink
  std::unique_ptr<BodyDecoder> decoder;
  std::optional<std::string> decodeFault;
  size_t streamedBytes = 0;
  bool tooLarge = false;
  // The end.
  bool done = false;
  bool handshakeTimedOut = false;
  CURLcode result = CURLE_OK;

  // Gets one header line per call, not null-terminated. It returns the full size in every case,
  // because libcurl aborts the transfer on any other value.
  static size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto* exchange = static_cast<Exchange*>(user);
    std::string_view line(data, size * count);
    // A status line opens a new header block, after a redirect or an interim 1xx answer, so what
    // the previous block left is cleared. In "HTTP/2 200" the number is read from behind the first
    // space.
    if (line.rfind("HTTP/", 0) == 0) {
      size_t space = line.find(' ');
      exchange->status = space == std::string_view::npos ? 0 : std::strtol(line.data() + space + 1, nullptr, 10);
      exchange->headersComplete = false;
      exchange->contentType.reset();
      exchange->contentEncoding.reset();
      exchange->retryAfter.reset();
      exchange->body.clear();
      exchange->bodyStarted = false;
    } else if (line.find_first_not_of(" \t\r\n") == std::string_view::npos) {
      exchange->headersComplete = true;
    } else if (auto field = net::ParseHeaderField(line)) {
      // The first of several equal headers counts; later ones are ignored.
      if (net::EqualsLowerCase(field->name, "content-type") && !exchange->contentType)
        exchange->contentType = std::string(field->value);
      if (net::EqualsLowerCase(field->name, "content-encoding") && !exchange->contentEncoding)
        exchange->contentEncoding = std::string(field->value);
      if (net::EqualsLowerCase(field->name, "retry-after") && !exchange->retryAfter)
        exchange->retryAfter = std::string(field->value);
    }
    return size * count;
  }

  // libcurl hands over the body as sent; it is decoded here, as it arrives.
  static size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* exchange = static_cast<Exchange*>(user);
    size_t n = size * count;
    // The first piece of the body fixes how the rest is handled. It can't be decided earlier, as
    // the status and the headers have to be known for the choice between sink and memory and for
    // the decoder. Clearing bodyStarted in OnHeader makes the next answer choose anew.
    if (!exchange->bodyStarted) {
      exchange->bodyStarted = true;
      exchange->streaming = exchange->request.sink && StreamsToSink(exchange->status, exchange->contentType);
      // If this side did not ask for gzip, the decoder is told of no encoding, even when the
      // server names one.
      exchange->decoder =
          std::make_unique<BodyDecoder>(exchange->acceptsGzip ? exchange->contentEncoding : std::nullopt);
    }
    exchange->decodeFault = exchange->decoder->Decode(
        std::string_view(data, n), [exchange](std::string_view piece) { return exchange->Take(piece); });
    // Returning less than n makes libcurl end the transfer with a write error. decodeFault and
    // tooLarge keep the real reason, which Finish passes on.
    return exchange->decodeFault || exchange->tooLarge ? 0 : n;
  }

  // The next decoded bytes of the body; false once they are too many.
  bool Take(std::string_view piece) {
    // The limit counts decoded bytes, so a small compressed body that expands too far is caught as
    // well. The test comes before the piece is stored: exactly kMaxBodyBytes is accepted, one byte
    // more is not.
    if ((streaming ? streamedBytes : body.size()) + piece.size() > kMaxBodyBytes) {
      tooLarge = true;
      return false;
    }
    if (streaming) {
      streamedBytes += piece.size();
      request.sink->Write(piece);
      return true;
    }
    if (body.empty()) {
      // Reserves once, at the first piece, to spare repeated growth. The length is that of the
      // body as sent, so for a compressed one it is only a lower guess, and it stays -1 when the
      // server announces none. The padding is included so that the reserve in Finish need not copy
      // the body again.
      curl_off_t length = -1;
      curl_easy_getinfo(easy.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
      if (length > 0 && static_cast<size_t>(length) <= kMaxBodyBytes)
        body.reserve(static_cast<size_t>(length) + kBodyPadding);
    }
    body.append(piece);
    return true;
  }

  // The final answer's headers are in: a failure from here on is a failure to read the body.
  bool ResponseStarted() const { return headersComplete && status >= 200 && !(status >= 300 && status < 400); }
};

std::shared_ptr<Transport> Transport::For(const TlsSetup& setup) {
  // Kept until the process ends; never destroyed, so no connection is torn down at exit.
  static auto* transports = new std::map<TlsSetup, std::shared_ptr<Transport>>();
  // Covers both lookup and creation, so threads asking for the same setup at once get the same
  // Transport. If the constructor throws, a null entry remains and the next call tries again.
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  auto& transport = (*transports)[setup];
  if (!transport) transport = std::make_shared<Transport>(setup);
  return transport;
}

Transport::Transport(TlsSetup setup) : setup_(std::move(setup)), multi_(curl_multi_init()) {
  if (!multi_) throw support::Error("cannot set up the HTTP client");
  curl_multi_setopt(multi_.get(), CURLMOPT_PIPELINING, CURLPIPE_MULTIPLEX);
  curl_multi_setopt(multi_.get(), CURLMOPT_MAXCONNECTS, kMaxIdleConnections);
}

Transport::~Transport() {
  // An easy handle has to leave the multi handle before it is cleaned up. For a transfer that has
  // ended and was removed already, the call does nothing.
  for (auto& [id, exchange] : exchanges_) curl_multi_remove_handle(multi_.get(), exchange->easy.get());
}

// Needs ex.request to be in its final place. libcurl copies string options, but it keeps only
// pointers to the header and connect-to lists, the error buffer and the callback data, which is
// why these live in the Exchange.
void Transport::Configure(Exchange& ex) {
  CURL* h = ex.easy.get();
  const HttpRequest& r = ex.request;
  // CollectFinished gets from an easy handle back to its Exchange through this pointer.
  curl_easy_setopt(h, CURLOPT_PRIVATE, &ex);
  curl_easy_setopt(h, CURLOPT_URL, r.url.c_str());
  curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, ex.errorBuffer);
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, kMaxRedirects);
  // CURL_HTTP_VERSION_2TLS offers HTTP/2 over TLS only; plain http stays at HTTP/1.1.
  curl_easy_setopt(h, CURLOPT_HTTP_VERSION, setup_.http1Only ? CURL_HTTP_VERSION_1_1 : CURL_HTTP_VERSION_2TLS);
  // Waits for a connection still being set up to show whether it can multiplex, so that several
  // Starts in a row can share one instead of opening one each.
  curl_easy_setopt(h, CURLOPT_PIPEWAIT, 1L);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
  // An answer whose announced length is past the limit is refused before its body is read.
  curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxBodyBytes));
  // Less than 1 byte a second for kStallSeconds (120) ends the transfer. libcurl's "too slow" text
  // for this is what OwnCause in transport_error.cpp looks for.
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, kStallSeconds);
  curl_easy_setopt(h, CURLOPT_TCP_KEEPALIVE, 1L);
  curl_easy_setopt(h, CURLOPT_TCP_KEEPIDLE, kKeepAliveSeconds);
  curl_easy_setopt(h, CURLOPT_TCP_KEEPINTVL, kKeepAliveSeconds);
  if (!r.userAgent.empty()) curl_easy_setopt(h, CURLOPT_USERAGENT, r.userAgent.c_str());
  // Accept-Encoding is sent, but the body comes as sent: OnBody inflates it.
  ex.acceptsGzip = !setup_.disableCompression;
  if (ex.acceptsGzip) curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "gzip");
  curl_easy_setopt(h, CURLOPT_HTTP_CONTENT_DECODING, 0L);
  for (const auto& header : r.headers) net::Append(ex.headers, header);
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, ex.headers.get());
  if (!r.connectTo.empty()) {
    net::Append(ex.connectTo, r.connectTo);
    curl_easy_setopt(h, CURLOPT_CONNECT_TO, ex.connectTo.get());
  }
  // The proxy is always set, so libcurl's own environment rules never apply.
  curl_easy_setopt(h, CURLOPT_PROXY, r.proxy.c_str());
  curl_easy_setopt(h, CURLOPT_NOPROXY, "");
  // Keeps a proxy's answer to CONNECT away from OnHeader, which would take its status line for the
  // server's.
  curl_easy_setopt(h, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);

  curl_easy_setopt(h, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
  if (!setup_.caPem.empty()) {
    // CURL_BLOB_COPY lets libcurl keep its own copy of the data, so the local curl_blob may go out
    // of scope.
    curl_blob ca{const_cast<char*>(setup_.caPem.data()), setup_.caPem.size(), CURL_BLOB_COPY};
    curl_easy_setopt(h, CURLOPT_CAINFO_BLOB, &ca);
    // Clears libcurl's built-in certificate directory, so that only the configured authorities
    // count.
    curl_easy_setopt(h, CURLOPT_CAPATH, nullptr);
  }
  if (setup_.insecure) {
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 0L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 0L);
  }
  // The request's certificate decides for both halves, so a certificate is never paired with the
  // key of the other source. A request key without a certificate is ignored.
  const std::string& certPem = r.clientCertPem.empty() ? setup_.certPem : r.clientCertPem;
  const std::string& keyPem = r.clientCertPem.empty() ? setup_.keyPem : r.clientKeyPem;
  if (!certPem.empty()) {
    curl_blob cert{const_cast<char*>(certPem.data()), certPem.size(), CURL_BLOB_COPY};
    curl_blob key{const_cast<char*>(keyPem.data()), keyPem.size(), CURL_BLOB_COPY};
    curl_easy_setopt(h, CURLOPT_SSLCERT_BLOB, &cert);
    curl_easy_setopt(h, CURLOPT_SSLCERTTYPE, "PEM");
    curl_easy_setopt(h, CURLOPT_SSLKEY_BLOB, &key);
    curl_easy_setopt(h, CURLOPT_SSLKEYTYPE, "PEM");
  }
  ex.tls->verifyName = r.verifyName;
  ex.tls->verifyPeer = !setup_.insecure;
  if (setup_.caPem.empty() && !setup_.insecure)
    net::UseSystemRootsAndObserveTls(h);
  else
    curl_easy_setopt(h, CURLOPT_SSL_CTX_FUNCTION, net::ObserveTls);
  // This is the address of the shared_ptr member, not of the observation it points to, so it holds
  // only as long as the Exchange does.
  curl_easy_setopt(h, CURLOPT_SSL_CTX_DATA, &ex.tls);

  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, Exchange::OnHeader);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &ex);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, Exchange::OnBody);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &ex);
}

// Only queues the transfer: its bytes start to move at the next Pump, from an Await or Wait for
// whatever request. Ids count up from 1 and are not reused.
Transport::Id Transport::Start(HttpRequest request) {
  auto exchange = std::make_unique<Exchange>();
  exchange->id = nextId_++;
  exchange->request = std::move(request);
  exchange->easy.reset(curl_easy_init());
  if (!exchange->easy) throw support::Error("cannot set up the HTTP client");
  Configure(*exchange);
  curl_multi_add_handle(multi_.get(), exchange->easy.get());
  Id id = exchange->id;
  // Moving the unique_ptr leaves the Exchange where it is, so the pointers set in Configure stay
  // valid.
  exchanges_.emplace(id, std::move(exchange));
  return id;
}

void Transport::CollectFinished() {
  int queued = 0;
  while (CURLMsg* message = curl_multi_info_read(multi_.get(), &queued)) {
    if (message->msg != CURLMSG_DONE) continue;
    Exchange* exchange = nullptr;
    curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &exchange);
    exchange->done = true;
    // The result has to be read before the handle is removed, as removal invalidates the message.
    // The easy handle itself lives on for the queries in Finish.
    exchange->result = message->data.result;
    curl_multi_remove_handle(multi_.get(), message->easy_handle);
  }
}

// libcurl bounds TCP and TLS together; Go gives the handshake 10 s of its own.
void Transport::EnforceHandshakeLimit() {
  auto now = Clock::now();
  for (auto& [id, exchange] : exchanges_) {
    const net::TlsObservation& tls = *exchange->tls;
    // handshakeStarted is empty until a TLS handshake begins, so plain http and transfers still
    // connecting are passed over.
    if (exchange->done || !tls.handshakeStarted || tls.handshakeDone || now - *tls.handshakeStarted < kHandshakeTimeout)
      continue;
    exchange->done = true;
    exchange->handshakeTimedOut = true;
    exchange->result = CURLE_OPERATION_TIMEDOUT;
    // A handle removed by hand yields no CURLMSG_DONE, so done and result are set here instead.
    curl_multi_remove_handle(multi_.get(), exchange->easy.get());
  }
}

void Transport::Pump() {
  int running = 0;
  curl_multi_perform(multi_.get(), &running);
  // Finished transfers are collected first, so one that ended during this very call keeps its own
  // result and is not marked as a handshake timeout.
  CollectFinished();
  EnforceHandshakeLimit();
}

void Transport::Sleep(Clock::time_point until) {
  auto left = std::min<Clock::duration>(until - Clock::now(), kPollSlice);
  if (left <= Clock::duration::zero()) return;
  // Rounds up, since 0.3 ms cut down to 0 would make the poll return at once and the caller's loop
  // spin.
  int timeoutMs = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
  curl_multi_poll(multi_.get(), nullptr, 0, timeoutMs, nullptr);
}

HttpResult Transport::Await(Id id) {
  auto it = exchanges_.find(id);
  if (it == exchanges_.end()) throw support::Error("internal error: unknown request");
  Exchange& exchange = *it->second;
  // Pumps before the first sleep, so a transfer that ended during an earlier Await or Wait returns
  // without delay. The sleep ends early when a socket becomes active.
  for (Pump(); !exchange.done; Pump()) Sleep(Clock::now() + kPollSlice);
  HttpResult result = Finish(exchange);
  // Destroys the Exchange and its easy handle, so Finish must have taken everything out by now and
  // the id is unknown from here on.
  exchanges_.erase(id);
  return result;
}

void Transport::Cancel(Id id) {
  auto it = exchanges_.find(id);
  if (it == exchanges_.end()) return;
  // An ended transfer has left the multi handle already. Unlike Await, an unknown id is quietly
  // accepted.
  if (!it->second->done) curl_multi_remove_handle(multi_.get(), it->second->easy.get());
  exchanges_.erase(it);
}

void Transport::Wait(Clock::duration duration) {
  auto now = Clock::now();
  // A wait past the clock's end is a wait for ever, not an overflow.
  auto deadline = duration < Clock::time_point::max() - now ? now + duration : Clock::time_point::max();
  // Transfers that end meanwhile are only marked done; their results stay in exchanges_ for a
  // later Await.
  for (Pump(); Clock::now() < deadline; Pump()) Sleep(deadline);
}

// Moves the body, headers and sink out of the Exchange, so it can run only once for each. An HTTP
// error status still counts as a response; result.error is filled only when the transfer itself
// failed.
HttpResult Transport::Finish(Exchange& ex) {
  CURL* h = ex.easy.get();
  HttpResult result;
  if (ex.result == CURLE_OK && !ex.handshakeTimedOut) {
    HttpResponse response;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &response.status);
    response.contentType = std::move(ex.contentType);
    response.retryAfter = std::move(ex.retryAfter);
    response.body = std::move(ex.body);
    response.body.reserve(response.body.size() + kBodyPadding);
    // The sink goes along only if the body was written to it; otherwise the data is in
    // response.body.
    if (ex.streaming) response.sink = std::move(ex.request.sink);
    response.streamedBytes = ex.streamedBytes;
    result.response = std::move(response);
    return result;
  }
  TransferFacts facts;
  facts.code = ex.result;
  curl_easy_getinfo(h, CURLINFO_OS_ERRNO, &facts.osErrno);
  facts.curlMessage = ex.errorBuffer;
  char* url = nullptr;
  curl_easy_getinfo(h, CURLINFO_EFFECTIVE_URL, &url);
  std::string effectiveUrl = url != nullptr ? url : "";
  facts.scheme = effectiveUrl.substr(0, effectiveUrl.find("://"));
  facts.host = ex.request.dialHost;
  facts.remoteAddress = ex.request.dialAddress;
  char* ip = nullptr;
  long port = 0;
  // Replaces the configured address with the one really connected to. Through a proxy libcurl
  // would report the proxy's address here, so the configured one is kept.
  if (ex.request.proxy.empty() && curl_easy_getinfo(h, CURLINFO_PRIMARY_IP, &ip) == CURLE_OK &&
      curl_easy_getinfo(h, CURLINFO_PRIMARY_PORT, &port) == CURLE_OK && ip != nullptr && *ip != '\0')
    facts.remoteAddress = EndText(ip, port);
  if (curl_easy_getinfo(h, CURLINFO_LOCAL_IP, &ip) == CURLE_OK &&
      curl_easy_getinfo(h, CURLINFO_LOCAL_PORT, &port) == CURLE_OK)
    facts.localAddress = EndText(ip, port);
  facts.proxyAddress = ex.request.proxyAddress;
  curl_easy_getinfo(h, CURLINFO_HTTP_CONNECTCODE, &facts.proxyConnectCode);
  facts.verifyError = ex.tls->verifyError;
  facts.tlsHandshakeTimedOut = ex.handshakeTimedOut;
  facts.responseStarted = ex.ResponseStarted();
  // Either Take counted too many bytes or libcurl refused the announced length before reading.
  facts.bodyTooLarge = ex.tooLarge || ex.result == CURLE_FILESIZE_EXCEEDED;
  facts.decodeFault = ex.decodeFault;
  result.error = DescribeTransferFailure(facts, ex.request.displayUrl);
  return result;
}

}  // namespace kube
