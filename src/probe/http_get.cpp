#include "probe/http_get.h"

#include <memory>
#include <string_view>

#include "net/failure_text.h"
#include "net/handles.h"
#include "net/header_field.h"
#include "net/tls_observer.h"
#include "net/url_parts.h"
#include "probe/transfer_trace.h"
#include "support/go_quote.h"

namespace probe {
namespace {

using Clock = std::chrono::steady_clock;

// The head of the latest response, filled while headers arrive.
struct ResponseHead {
  bool complete = false;
  std::string status;
  std::optional<std::string> location;
};

size_t OnHeader(char* data, size_t size, size_t count, void* userdata) {
  auto* head = static_cast<ResponseHead*>(userdata);
  size_t length = size * count;
  std::string_view line(data, length);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  if (line.starts_with("HTTP/")) {
    *head = {};
    auto space = line.find(' ');
    std::string_view status = space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
    while (!status.empty() && status.front() == ' ') status.remove_prefix(1);
    head->status = status;
  } else if (line.empty()) {
    bool interim = head->status.size() >= 1 && head->status[0] == '1' && !head->status.starts_with("101");
    if (!interim) {
      head->complete = true;
      return 0;  // the head is all the probe needs: stop before the body
    }
  } else if (!head->location) {
    auto field = net::ParseHeaderField(line);
    if (field && net::EqualsLowerCase(field->name, "location")) head->location = std::string(field->value);
  }
  return length;
}

// The body is never read: a byte of it stops the transfer (the head has usually stopped it before).
size_t RefuseBody(char*, size_t, size_t, void*) { return 0; }

bool IsFollowedRedirect(long code) { return code == 301 || code == 302 || code == 303 || code == 307 || code == 308; }

std::string UrlPart(CURLU* url, CURLUPart part) {
  char* text = nullptr;
  if (curl_url_get(url, part, &text, 0) != CURLUE_OK) return "";
  net::CurlString owned(text);
  return text;
}

// Go's text of a URL without a host: "http:" or "http:///path".
std::string HostlessUrlText(const std::string& url) {
  auto rest = url.find("://");
  return url.size() == rest + 3 ? url.substr(0, rest + 1) : url;
}

bool HasEmptyHost(const std::string& url) {
  auto rest = url.find("://");
  if (rest == std::string::npos) return false;
  return rest + 3 == url.size() || url.find_first_of("/?#", rest + 3) == rest + 3;
}

HttpGetResult Failure(const std::string& url, const std::string& cause) {
  return {std::nullopt, "Get " + support::GoQuote(url) + ": " + cause};
}

constexpr unsigned int kUrlFlags = CURLU_ALLOW_SPACE | CURLU_URLENCODE | CURLU_NON_SUPPORT_SCHEME;

// A fresh client for one probe. The state curl's callbacks write to is declared before the
// handle, so the handle goes first.
class ProbeClient {
 public:
  explicit ProbeClient(const HttpGetOptions& options) : options_(options), url_(curl_url()), curl_(curl_easy_init()) {}

  HttpGetResult Get(const std::string& requestUrl);

 private:
  void Configure();
  // One request to the URL url_ holds, within what is left of the time limit.
  CURLcode Perform(std::chrono::milliseconds left, const std::string& host);

  const HttpGetOptions options_;
  TransferTrace trace_;
  ResponseHead head_;
  std::shared_ptr<net::TlsObservation> tls_;  // the current request's server verification
  net::CurlUrlPtr url_;
  net::CurlEasy curl_;
};

void ProbeClient::Configure() {
  CURL* c = curl_.get();
  trace_.Install(c);
  curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(c, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(c, CURLOPT_PROXY, "");  // whatever the environment says
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_PATH_AS_IS, 1L);
  // Transfers stop after the head, so their connections cannot serve another request.
  curl_easy_setopt(c, CURLOPT_FORBID_REUSE, 1L);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &OnHeader);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &head_);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &RefuseBody);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, options_.insecure ? 0L : 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, options_.insecure ? 0L : 2L);
  // The TLS step's roots.
  if (!options_.insecure) net::UseSystemRootsAndObserveTls(c);
}

CURLcode ProbeClient::Perform(std::chrono::milliseconds left, const std::string& host) {
  CURL* c = curl_.get();
  curl_easy_setopt(c, CURLOPT_URL, UrlPart(url_.get(), CURLUPART_URL).c_str());
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(left.count()));
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::min(left, options_.connectTimeout).count()));
  if (!options_.insecure) {
    tls_ = std::make_shared<net::TlsObservation>();
    tls_->verifyName = host;
    curl_easy_setopt(c, CURLOPT_SSL_CTX_DATA, &tls_);
  }
  trace_.Reset();
  head_ = {};
  return curl_easy_perform(c);
}

HttpGetResult ProbeClient::Get(const std::string& requestUrl) {
  if (HasEmptyHost(requestUrl)) return Failure(HostlessUrlText(requestUrl), "http: no Host in request URL");
  if (!url_ || !curl_) return Failure(requestUrl, "out of memory");
  if (CURLUcode rc = curl_url_set(url_.get(), CURLUPART_URL, requestUrl.c_str(), kUrlFlags); rc != CURLUE_OK) {
    if (auto scheme = requestUrl.find("://"); rc == CURLUE_BAD_HOSTNAME && scheme != std::string::npos) {
      // A name the URL parser refuses (a wildcard label, say) cannot be looked up either.
      auto hostStart = scheme + 3;
      auto host = requestUrl.substr(hostStart, requestUrl.find_first_of("/?#", hostStart) - hostStart);
      return Failure(requestUrl, net::NoSuchHostText(host));
    }
    return {std::nullopt, "parse " + support::GoQuote(requestUrl) + ": " + curl_url_strerror(rc)};
  }
  Configure();

  auto deadline = Clock::now() + options_.timeout;
  std::string shownUrl = requestUrl;  // as Go names the request in its errors
  for (int redirects = 0;; ++redirects) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0)
      return Failure(shownUrl, "context deadline exceeded (Client.Timeout exceeded while awaiting headers)");
    std::string host = UrlPart(url_.get(), CURLUPART_HOST);
    CURLcode code = Perform(left, host);
    if (code != CURLE_OK && !(code == CURLE_WRITE_ERROR && head_.complete))
      return Failure(shownUrl, trace_.Cause(curl_.get(), code, host, tls_.get()));

    long statusCode = 0;
    curl_easy_getinfo(curl_.get(), CURLINFO_RESPONSE_CODE, &statusCode);
    if (!IsFollowedRedirect(statusCode) || !head_.location || head_.location->empty())
      return {HttpResponse{statusCode, head_.status}, ""};
    // Go names the Location as sent; a password in it is hidden here all the same.
    std::string location = net::RedactedUrl(*head_.location, "***");
    if (redirects == kMaxRedirects)
      return Failure(location, "stopped after " + std::to_string(kMaxRedirects) + " redirects");
    if (CURLUcode rc = curl_url_set(url_.get(), CURLUPART_URL, head_.location->c_str(), kUrlFlags); rc != CURLUE_OK)
      return Failure(shownUrl,
                     "failed to parse Location header " + support::GoQuote(location) + ": " + curl_url_strerror(rc));
    shownUrl = net::RedactedUrl(UrlPart(url_.get(), CURLUPART_URL), "***");
  }
}

}  // namespace

HttpGetResult HttpGet(const std::string& url, const HttpGetOptions& options) { return ProbeClient(options).Get(url); }

}  // namespace probe
