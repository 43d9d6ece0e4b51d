/*
 * Sends read requests to one API server and returns checked answers. Get and Stream go through
 * Answer, which takes over a matching request sent ahead by Prefetch or sends a new one; Receive
 * then waits, retries and checks. Each attempt is built anew by BuildRequest, so the token,
 * credentials and sink are obtained again. Prefetched requests move from queued_ to ahead_ in
 * order and should be asked for in that order, because taking one cancels those before it. Only
 * the map in For is locked; the members of a Connection are not.
 */
#include "kube/http/connection.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <mutex>

#include "kube/config/client_config_check.h"
#include "kube/config/exec_credentials.h"
#include "kube/config/token_file.h"
#include "kube/http/request_headers.h"
#include "kube/http/retry.h"
#include "kube/http/transport_error.h"
#include "net/address.h"
#include "net/url_parts.h"
#include "support/error.h"
#include "support/go_quote.h"
#include "support/path_clean.h"

namespace kube {
namespace {

using Clock = std::chrono::steady_clock;

// The bearer token file is read again at most this often, as the Go client does.
constexpr auto kTokenFileRefresh = std::chrono::minutes(1);

// host:port of a proxy URL, for messages.
std::string ProxyAddress(const std::string& proxy) {
  if (proxy.empty()) return "";
  size_t start = proxy.find("://");
  start = start == std::string::npos ? 0 : start + 3;
  // Without a slash find gives npos, and substr limits the huge length to the rest of the string.
  std::string authority = proxy.substr(start, proxy.find('/', start) - start);
  // Drops user and password so that they do not show up in messages: user:pw@proxy:3128 becomes
  // proxy:3128. The last @ is used, as a password may hold one.
  if (size_t at = authority.rfind('@'); at != std::string::npos) authority.erase(0, at + 1);
  return authority;
}

TlsSetup SetupFor(const Config& config) {
  const char* disableHttp2 = std::getenv("DISABLE_HTTP2");
  // Any non-empty value of the variable counts, "0" and "false" included.
  return TlsSetup{config.caData,   config.certData,           config.keyData,
                  config.insecure, config.disableCompression, disableHttp2 != nullptr && *disableHttp2 != '\0'};
}

}  // namespace

std::shared_ptr<Connection> Connection::For(const std::shared_ptr<const Config>& config) {
  // Kept until the process ends; each entry holds its configuration, so no address is reused.
  static auto* connections = new std::map<const Config*, std::shared_ptr<Connection>>();
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  // The key is the address of the configuration, not its content, so two equal configurations get
  // separate connections. If the constructor throws, the entry stays null and the next call tries
  // again.
  auto& connection = (*connections)[config.get()];
  if (!connection) connection = std::make_shared<Connection>(config);
  return connection;
}

Connection::Connection(std::shared_ptr<const Config> config)
    : config_(std::move(config)), proxyEnvironment_(ProxyEnvironment::FromProcess()) {
  CheckClientConfig(*config_);
  // A CA, a client certificate or the insecure flag suggests that the server speaks TLS;
  // ParseServerUrl gets this as the default.
  bool tlsDefault = !config_->caData.empty() || !config_->certData.empty() || config_->insecure;
  server_ = ParseServerUrl(config_->host, tlsDefault);
  transport_ = Transport::For(SetupFor(*config_));
}

// The token file's trimmed content when it reads and is not blank, else the configured token.
std::string Connection::BearerToken() {
  if (!config_->bearerTokenFile.empty() && (!fileTokenRead_ || Clock::now() - fileTokenReadAt_ >= kTokenFileRefresh)) {
    // Unreadable or blank for now: the token read last, else the configured one, stays in use.
    if (auto token = ReadTokenFile(config_->bearerTokenFile, disk_)) fileToken_ = std::move(*token);
    // Set after a failed read as well, so a missing file is tried once a minute and not on each
    // request.
    fileTokenRead_ = true;
    fileTokenReadAt_ = Clock::now();
  }
  return fileToken_.empty() ? config_->bearerToken : fileToken_;
}

HttpRequest Connection::BuildRequest(const ApiRequest& api) {
  std::string path = net::EscapePath(support::CleanPath(server_.pathPrefix + api.path));
  if (!api.query.empty()) path += "?" + api.query;
  HttpRequest request;
  // Filled in before anything can fail, because fail quotes it in each error below.
  request.displayUrl = server_.Origin(true) + path;
  auto fail = [&](const std::string& cause) {
    return support::Error("Get " + support::GoQuote(request.displayUrl) + ": " + cause);
  };
  if (server_.scheme != "https" && server_.scheme != "http")
    throw fail("unsupported protocol scheme " + support::GoQuote(server_.scheme));

  std::string token = BearerToken();
  if (UsesExecCredentials(*config_)) {
    Credentials credentials;
    try {
      credentials = ExecCredentialsFor(*config_);
    } catch (const support::Error& e) {
      throw fail(std::string("getting credentials: ") + e.what());
    }
    // The plugin's token replaces the configured one even when it is empty.
    token = credentials.bearerToken;
    request.clientCertPem = credentials.certPem;
    request.clientKeyPem = credentials.keyPem;
  }
  try {
    request.headers = RequestHeaders(*config_, token);
  } catch (const support::Error& e) {
    throw fail(e.what());
  }

  std::string defaultPort = server_.scheme == "https" ? "443" : "80";
  std::string port = server_.port.empty() ? defaultPort : server_.port;
  request.dialHost = server_.host;
  request.dialAddress = net::JoinHostPort(server_.host, port);
  request.verifyName = server_.host;
  request.url = server_.Origin(false) + path;
  request.userAgent = config_->userAgent;
  if (server_.scheme == "https" && !config_->serverName.empty()) {
    // The server name goes in the URL so that libcurl uses it for SNI and the certificate
    // check; the connection still goes to the configured address, and Host names it.
    ServerUrl named = server_;
    named.host = config_->serverName;
    // The port is written out so that the URL and connectTo name the same one. With server name
    // kube.local, host node1 and port 6443, connectTo is kube.local:6443:node1:6443.
    named.port = port;
    request.url = named.Origin(false) + path;
    request.connectTo = config_->serverName + ":" + port + ":" + request.dialAddress;
    request.verifyName = config_->serverName;
    request.headers.push_back("Host: " + server_.Authority());
  }
  // The proxy is chosen by the configured host, not by the server name put into the URL above.
  std::string proxy = ChooseProxy(config_->proxyUrl, proxyEnvironment_, server_.scheme, server_.host, server_.port);
  request.proxy = CurlProxyUrl(proxy);
  request.proxyAddress = ProxyAddress(proxy);
  return request;
}

Transport::Id Connection::Send(const ApiRequest& request) {
  HttpRequest http = BuildRequest(request);
  // A new sink for each attempt keeps the bytes of a broken transfer out of the next one.
  if (request.newSink) http.sink = request.newSink();
  return transport_->Start(std::move(http));
}

HttpResponse Connection::Receive(const ApiRequest& request, Transport::Id id) {
  // Both kinds of retry, after a transport failure and at the server's request, draw on this one
  // count.
  int retries = 0;
  std::optional<TransferError> previous;  // the latest earlier attempt that failed to connect or read
  while (true) {
    HttpResult result = transport_->Await(id);
    if (!result.response) {
      if (result.error.retryable && retries < kMaxRetries) {
        previous = result.error;
        ++retries;
        transport_->Wait(kTransportRetryWait);
        id = Send(request);
        continue;
      }
      throw support::Error(WithPreviousAttempt(result.error, previous));
    }
    HttpResponse& response = *result.response;
    // Once the retries are used up, the answer falls through to CheckResponse and is reported like
    // any other failure.
    if (auto wait = ServerRetryWait(response.status, response.retryAfter); wait && retries < kMaxRetries) {
      ++retries;
      transport_->Wait(*wait);
      id = Send(request);
      continue;
    }
    // This request still fails in CheckResponse; dropping the credentials only helps later ones.
    if (response.status == 401 && UsesExecCredentials(*config_)) ForgetExecCredentials(*config_);
    CheckResponse(response, request.resource);
    // response is a reference into result, so without the move the body would be copied.
    return std::move(response);
  }
}

std::string Connection::Get(const ApiRequest& request) { return std::move(Answer(request).body); }

std::shared_ptr<BodySink> Connection::Stream(const ApiRequest& request) {
  HttpResponse response = Answer(request);
  if (!response.sink) throw support::Error("internal error: the answer to " + request.resource + " was not streamed");
  return std::move(response.sink);
}

HttpResponse Connection::Answer(const ApiRequest& request) {
  // Only path and query are compared. The first attempt therefore fills the sink made from the
  // prefetched request, while a retry uses newSink of the request passed in.
  auto match = std::find_if(ahead_.begin(), ahead_.end(), [&](const Sent& sent) {
    return sent.request.path == request.path && sent.request.query == request.query;
  });
  // Requests still waiting in queued_ are not searched, and a miss leaves the prefetch as it is.
  if (match == ahead_.end()) return Receive(request, Send(request));
  // Answers before the wanted one will not be asked for any more.
  for (auto it = ahead_.begin(); it != match; ++it) transport_->Cancel(it->id);
  // Copied out because the erase below invalidates match.
  Transport::Id id = match->id;
  ahead_.erase(ahead_.begin(), std::next(match));
  // The request just taken still counts as in flight, so one place fewer is filled. This happens
  // before Receive blocks, so the next answers travel during the wait.
  TopUp(kPrefetchWindow - 1);
  return Receive(request, id);
}

uint64_t Connection::Prefetch(std::vector<ApiRequest> requests) {
  // Passing the current number makes the drop take effect, so the previous prefetch is cancelled
  // before its queue is replaced.
  DropPrefetch(prefetchNumber_);
  queued_.assign(std::make_move_iterator(requests.begin()), std::make_move_iterator(requests.end()));
  TopUp(kPrefetchWindow);
  return ++prefetchNumber_;
}

void Connection::DropPrefetch(uint64_t prefetch) {
  // A number from an earlier Prefetch is stale, so its late drop cannot cancel the requests of a
  // newer one.
  if (prefetch != prefetchNumber_) return;
  for (const Sent& sent : ahead_) transport_->Cancel(sent.id);
  ahead_.clear();
  queued_.clear();
}

void Connection::TopUp(size_t inFlight) {
  while (ahead_.size() < inFlight && !queued_.empty()) {
    try {
      // Send comes before the move: if it throws, ahead_ has gained no entry without a transfer.
      Transport::Id id = Send(queued_.front());
      ahead_.push_back({std::move(queued_.front()), id});
      queued_.pop_front();
    } catch (const support::Error&) {
      // The request cannot even be sent (credentials, say): its own Get reports why, in turn.
      queued_.clear();
    }
  }
}

}  // namespace kube
