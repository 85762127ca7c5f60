#include "client/http/client.h"

#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "client/http/curl_handles.h"
#include "client/http/environment.h"
#include "client/http/event_loop.h"
#include "client/http/failure.h"
#include "client/http/proxy.h"
#include "client/http/redirect.h"
#include "client/http/request_head.h"
#include "client/http/transfer.h"
#include "client/http/trusted_roots.h"
#include "client/runtime/internal_failure.h"

namespace tepsil::http {
namespace {

// Over HTTP/2 a request is sent again at most this often in all, when the
// server refuses the stream or closes the connection gracefully before
// handling it.
constexpr int kMaxRetries = 2;

// True when an HTTP/2 connection went away gracefully (GOAWAY) with the
// request unhandled: libcurl ends such a transfer with CURLE_HTTP2 and
// nothing in the error buffer, before any response head.
bool WentAwayBeforeHandling(const Transfer& transfer, const TransferOutcome& outcome) {
  return outcome.code == CURLE_HTTP2 && outcome.request_started && outcome.error_text.empty() &&
         !transfer.head_complete();
}

// What follows a hop that ended without a final head: empty to send the
// request again (a GOAWAY before handling, and `may_retry`), else the
// outcome to report, naming the causes libcurl's own leaves unsaid.
std::optional<TransferOutcome> FailureUnlessRetried(const Transfer& transfer, bool may_retry) {
  TransferOutcome outcome = transfer.Outcome();
  const bool went_away = WentAwayBeforeHandling(transfer, outcome);
  if (went_away && may_retry) return std::nullopt;
  if (went_away) {
    outcome.error_text = "the server went away (GOAWAY) before handling the request";
  } else if (transfer.stopped_retry() == Transfer::StoppedRetry::kRefusedStream) {
    outcome.code = CURLE_HTTP2_STREAM;
    outcome.error_text = "the server refused the stream (REFUSED_STREAM)";
  } else if (transfer.stopped_retry() == Transfer::StoppedRetry::kDeadHttp1Connection) {
    outcome.code = CURLE_OK;  // the connection closed before the head
  }
  return outcome;
}

// Where the final head of `transfer`, a hop to `url`, redirects with
// `action`: empty when nowhere (no redirect, or no usable Location).
std::optional<LocationTarget> RedirectTarget(const Transfer& transfer, const std::string& url,
                                             RedirectAction action) {
  if (action == RedirectAction::kNone || !transfer.location()) return std::nullopt;
  LocationTarget target = ResolveLocation(url, *transfer.location());
  if (target.kind == LocationTarget::Kind::kUnusable) return std::nullopt;
  return target;
}

// Turns `hop` into the next hop of a redirect with `action` to `url`.
void Redirect(HopRequest& hop, RedirectAction action, std::string url) {
  if (action == RedirectAction::kGetWithoutBody) {
    hop.method = "GET";
    hop.body.reset();
    DropBodyHeaders(hop.headers);
  }
  hop.url = std::move(url);
}

// `url` in normal form, or the builder error that refuses it: not a URL,
// relative, or of a scheme other than http and https.
Result<std::string> NormalizedHttpUrl(const std::string& url) {
  UrlHandle parsed = UrlHandle::Create();
  // Only lack of memory stops libcurl from making an empty URL handle.
  if (!parsed) RaiseInternalFailure(kLibcurlMachineryFailure);
  if (CURLUcode code = curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME);
      code != CURLUE_OK) {
    return BuilderError(url, curl_url_strerror(code));
  }
  std::string shown_url;
  std::string scheme;
  if (parsed.Get(CURLUPART_URL, shown_url) != CURLUE_OK || parsed.Get(CURLUPART_SCHEME, scheme) != CURLUE_OK)
    return BuilderError(url, "relative URL without a base");
  if (scheme != "http" && scheme != "https") return BuilderError(shown_url, "URL scheme is not allowed");
  return shown_url;
}

}  // namespace

// The client's state and its policy for a request: each hop is one
// transfer run until its final head; a hop that ends without a head is
// sent again or fails, and a redirect starts the next hop.
class ClientCore {
 public:
  ClientCore(std::unique_ptr<const Environment> env, TrustedRoots roots, ClientSettings settings)
      : env_(std::move(env)), roots_(std::move(roots)), settings_(settings) {}

  ClientCore(const ClientCore&) = delete;
  ClientCore& operator=(const ClientCore&) = delete;
  ~ClientCore() { DropAbandoned(); }

  Result<Response> Send(Request request);

 private:
  // Drops the transfers whose wait ended, waiting for their lookups.
  void DropAbandoned() noexcept { abandoned_.clear(); }

  // The first hop of `request`, to `url` (its URL in normal form).
  HopRequest FirstHop(Request request, std::string url);
  // Runs `hop`, through the proxy for its URL and in at most
  // `attempts_allowed` attempts, until its final head or its end; null
  // (the transfer abandoned) when `deadline` comes first.
  std::unique_ptr<Transfer> RunHop(HopRequest& hop, int attempts_allowed, EventLoop::Clock::time_point deadline);
  // Takes a redirected `transfer` out of the loop, after one round of work
  // for its body.
  void EndRedirected(Transfer& transfer);

  std::unique_ptr<const Environment> env_;
  TrustedRoots roots_;
  ClientSettings settings_;
  EventLoop loop_;
  // After the loop, so that these leave it before it goes.
  std::vector<std::unique_ptr<Transfer>> abandoned_;
  // See HopRequest::http1_connections.
  std::set<std::string> http1_connections_;
};

Result<Response> ClientCore::Send(Request request) {
  DropAbandoned();
  const EventLoop::Clock::time_point deadline = EventLoop::Clock::now() + settings_.head_time_limit;
  // Failures name the URL as handed over, in normal form, whatever was
  // followed before them.
  Result<std::string> normalized = NormalizedHttpUrl(request.url);
  if (!normalized.ok()) return std::move(normalized).error();
  const std::string shown_url = std::move(normalized).value();

  HopRequest hop = FirstHop(std::move(request), shown_url);
  int redirects = 0;
  int retries = 0;
  // Each hop's transfer leaves the loop when it goes, before the next hop.
  for (;;) {
    std::unique_ptr<Transfer> transfer = RunHop(hop, 1 + kMaxRetries - retries, deadline);
    if (!transfer) return SendTimeout(shown_url);
    if (transfer->attempts() > 1) retries += transfer->attempts() - 1;
    if (!transfer->head_complete()) {
      std::optional<TransferOutcome> failure = FailureUnlessRetried(*transfer, retries < kMaxRetries);
      if (failure) return SendFailure(shown_url, *failure);
      ++retries;
      continue;
    }
    const RedirectAction action = RedirectActionFor(transfer->status(), hop.method);
    std::optional<LocationTarget> target = RedirectTarget(*transfer, hop.url, action);
    if (!target) return Response(std::move(transfer), &loop_, settings_.body_time_limit);
    EndRedirected(*transfer);
    if (target->kind == LocationTarget::Kind::kSchemeNotAllowed)
      return BuilderError(shown_url, "URL scheme is not allowed");
    if (++redirects > kMaxRedirects) return TooManyRedirects(shown_url);
    Redirect(hop, action, std::move(target->url));
  }
}

HopRequest ClientCore::FirstHop(Request request, std::string url) {
  HopRequest hop;
  hop.method = std::move(request.method);
  hop.url = std::move(url);
  hop.headers = std::move(request.headers);
  if (SendsBody(hop.method, request.body.size()))
    hop.body = std::make_shared<const ByteBuffer>(std::move(request.body));
  hop.roots = &roots_;
  hop.http1_connections = &http1_connections_;
  return hop;
}

std::unique_ptr<Transfer> ClientCore::RunHop(HopRequest& hop, int attempts_allowed,
                                             EventLoop::Clock::time_point deadline) {
  hop.proxy = ProxyForUrl(*env_, hop.url);  // per hop: the scheme may change
  hop.attempts_allowed = attempts_allowed;
  std::unique_ptr<Transfer> transfer = Transfer::Create(hop);
  loop_.Add(*transfer);
  Transfer& current = *transfer;
  if (!loop_.RunUntil(deadline, [&current] { return current.head_complete() || current.done(); })) {
    abandoned_.push_back(std::move(transfer));
    return nullptr;
  }
  // A connection that answered in HTTP/1.1 is never trusted with a
  // request libcurl sends again by itself (see Transfer::OnRequestStart).
  if (transfer->head_complete() && transfer->http_version() != CURL_HTTP_VERSION_2_0)
    http1_connections_.insert(transfer->connection());
  return transfer;
}

void ClientCore::EndRedirected(Transfer& transfer) {
  // Give the body one round of work, without waiting: a short body that
  // has already arrived is read to its end, and the connection can serve
  // the next hop; a body still on its way takes the connection with it.
  if (!transfer.done() && transfer.BeginBody() == CURLE_OK)
    loop_.RunUntil(EventLoop::Clock::time_point::min(), [&transfer] { return transfer.done(); });
  loop_.Remove(transfer);
}

bool Request::HasHeader(std::string_view name) const {
  for (const auto& [key, value] : headers)
    if (key == name) return true;
  return false;
}

Response::Response(std::unique_ptr<Transfer> transfer, EventLoop* loop, std::chrono::milliseconds body_time_limit)
    : transfer_(std::move(transfer)), loop_(loop), body_time_limit_(body_time_limit) {}

Response::Response(Response&& other) noexcept
    : transfer_(std::move(other.transfer_)),
      loop_(std::exchange(other.loop_, nullptr)),
      body_time_limit_(other.body_time_limit_) {}

Response& Response::operator=(Response&& other) noexcept {
  if (this != &other) {
    transfer_ = std::move(other.transfer_);  // the old transfer leaves its loop
    loop_ = std::exchange(other.loop_, nullptr);
    body_time_limit_ = other.body_time_limit_;
  }
  return *this;
}

Response::~Response() = default;

int Response::status() const { return transfer_->status(); }

Result<std::string> Response::ReadBody() && {
  const EventLoop::Clock::time_point deadline = EventLoop::Clock::now() + body_time_limit_;
  Transfer& transfer = *transfer_;
  if (CURLcode resumed = transfer.BeginBody(); resumed != CURLE_OK) {
    TransferOutcome outcome;
    outcome.code = resumed;
    return BodyFailure(outcome);
  }
  if (!loop_->RunUntil(deadline, [&transfer] { return transfer.done(); })) return BodyTimeout();
  if (transfer.result() != CURLE_OK) return BodyFailure(transfer.Outcome());
  return transfer.TakeBody();
}

Client::Client(std::unique_ptr<ClientCore> core) : core_(std::move(core)) {}
Client::Client(Client&&) noexcept = default;
Client& Client::operator=(Client&&) noexcept = default;
Client::~Client() = default;

Client Client::Create() { return CreateWith(std::make_unique<ProcessEnvironment>(), ClientSettings{}); }

// A client that cannot be made is an internal failure by design: libcurl or
// OpenSSL failing to start, or not one trusted root to be loaded.
Client Client::CreateWith(std::unique_ptr<const Environment> env, ClientSettings settings) {
  if (CURLcode code = InitCurlOnce(); code != CURLE_OK) {
    RaiseInternalFailure(std::string(kClientCreationFailure) + "GlobalInit { code: " + std::to_string(code) +
                         ", message: \"" + curl_easy_strerror(code) + "\" }");
  }
  TrustedRoots roots = TrustedRoots::Load(*env);
  if (roots.empty()) RaiseInternalFailure(std::string(kClientCreationFailure) + roots.NoRootsDescription());
  return Client(std::make_unique<ClientCore>(std::move(env), std::move(roots), settings));
}

Result<Response> Client::Send(Request request) { return core_->Send(std::move(request)); }

}  // namespace tepsil::http
