#include "client/http/transfer.h"

#include <openssl/ssl.h>

#include <cstring>
#include <new>
#include <string_view>

#include "client/http/event_loop.h"
#include "client/http/failure.h"
#include "client/http/request_head.h"
#include "client/http/socket_options.h"
#include "client/http/tls_policy.h"
#include "client/http/trusted_roots.h"
#include "client/runtime/allocation.h"
#include "client/runtime/ascii.h"
#include "client/runtime/internal_failure.h"

namespace tepsil::http {
namespace {

// Keep-alive probes start after this many seconds of silence and repeat
// at this interval.
constexpr long kKeepAliveSeconds = 15;

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
    text.remove_suffix(1);
  return text;
}

// Sets one option; libcurl refuses only on bad arguments or lack of memory,
// neither of which the request can recover from.  Only the URL (a redirect's
// target) and the proxy (the environment) come from outside, and libcurl
// copies them without a look, refusing only texts of 8,000,000 bytes or
// more: a Location is cut at libcurl's 100 KiB limit for a header line, and
// one environment string at the kernel's 128 KiB.
template <typename T>
void Set(CURL* easy, CURLoption option, T value) {
  if (curl_easy_setopt(easy, option, value) != CURLE_OK) RaiseInternalFailure(kLibcurlMachineryFailure);
}

// Proxy: always set, so that libcurl never reads the environment itself.
// `proxy` is null for a direct connection.
void SetProxyOptions(CURL* easy, const std::optional<std::string>& proxy) {
  Set(easy, CURLOPT_PROXY, proxy ? proxy->c_str() : "");
  Set(easy, CURLOPT_NOPROXY, "");
  Set(easy, CURLOPT_HTTPPROXYTUNNEL, 1L);
  Set(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
}

// Gives the TLS context of a connection our trusted roots and our policy.
CURLcode OnTlsContext(CURL*, void* ssl_ctx, void* roots) {
  auto* context = static_cast<SSL_CTX*>(ssl_ctx);
  X509_STORE* store = SSL_CTX_get_cert_store(context);
  if (!store || !roots) return CURLE_SSL_CACERT_BADFILE;
  static_cast<const TrustedRoots*>(roots)->AddTo(store);
  return RestrictTlsContext(context) ? CURLE_OK : CURLE_SSL_CIPHER;
}

// TLS, to the server and to a proxy: see tls_policy.h; verified against
// `roots` only, never a file or directory libcurl would pick itself.
void SetTlsOptions(CURL* easy, const TrustedRoots* roots) {
  // Fixed settings: refused only for lack of memory.
  if (ApplyTlsPolicy(easy) != CURLE_OK) RaiseInternalFailure(kLibcurlMachineryFailure);
  Set(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  Set(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  Set(easy, CURLOPT_PROXY_SSL_VERIFYPEER, 1L);
  Set(easy, CURLOPT_PROXY_SSL_VERIFYHOST, 2L);
  Set(easy, CURLOPT_CAINFO, static_cast<const char*>(nullptr));
  Set(easy, CURLOPT_CAPATH, static_cast<const char*>(nullptr));
  Set(easy, CURLOPT_PROXY_CAINFO, static_cast<const char*>(nullptr));
  Set(easy, CURLOPT_PROXY_CAPATH, static_cast<const char*>(nullptr));
  Set(easy, CURLOPT_SSL_CTX_FUNCTION, &OnTlsContext);
  Set(easy, CURLOPT_SSL_CTX_DATA, static_cast<const void*>(roots));
}

// TCP: no delay, keep-alive probes, and the socket options of
// socket_options.h.
void SetTcpOptions(CURL* easy) {
  Set(easy, CURLOPT_TCP_NODELAY, 1L);
  Set(easy, CURLOPT_TCP_KEEPALIVE, 1L);
  Set(easy, CURLOPT_TCP_KEEPIDLE, kKeepAliveSeconds);
  Set(easy, CURLOPT_TCP_KEEPINTVL, kKeepAliveSeconds);
  Set(easy, CURLOPT_SOCKOPTFUNCTION, &ApplySocketOptions);
}

}  // namespace

std::unique_ptr<Transfer> Transfer::Create(const HopRequest& request) {
  std::unique_ptr<Transfer> transfer(new Transfer());
  transfer->easy_ = EasyHandle::Create();
  // Only lack of memory stops libcurl from making an easy handle.
  if (!transfer->easy_) RaiseInternalFailure(kLibcurlMachineryFailure);
  transfer->attempts_allowed_ = request.attempts_allowed;
  transfer->http1_connections_ = request.http1_connections;
  transfer->request_body_ = request.body;

  transfer->SetBasicOptions(request.url);
  transfer->SetHead(request);
  SetProxyOptions(transfer->easy(), request.proxy);
  SetTlsOptions(transfer->easy(), request.roots);
  SetTcpOptions(transfer->easy());
  transfer->SetCallbacks();
  return transfer;
}

void Transfer::SetBasicOptions(const std::string& url) {
  CURL* easy = easy_.get();
  Set(easy, CURLOPT_PRIVATE, static_cast<void*>(this));
  Set(easy, CURLOPT_URL, url.c_str());
  Set(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  Set(easy, CURLOPT_FOLLOWLOCATION, 0L);  // followed by the client, see client.cc
  Set(easy, CURLOPT_NOSIGNAL, 1L);
  Set(easy, CURLOPT_ERRORBUFFER, error_buffer_);
  // No diagnostics: verbose output would show proxy credentials.
  Set(easy, CURLOPT_VERBOSE, 0L);
  Set(easy, CURLOPT_NOPROGRESS, 1L);
  // No authorization header, ever: libcurl would make one from user info in
  // the URL (refused instead) or from a .netrc file.
  Set(easy, CURLOPT_DISALLOW_USERNAME_IN_URL, 1L);
  Set(easy, CURLOPT_NETRC, static_cast<long>(CURL_NETRC_IGNORED));
}

void Transfer::SetHead(const HopRequest& request) {
  CURL* easy = easy_.get();
  // The URL is the program's own endpoint, in libcurl's normal form, or a
  // redirect's target, which ResolveLocation gives only in a form
  // AuthorityOf accepts (its fuzz target checks that).
  std::optional<RequestHead> head =
      RequestHeadFor(request.method, request.url, request.headers,
                     request.body ? std::optional<std::size_t>(request.body->size()) : std::nullopt);
  if (!head) RaiseInternalFailure(kLibcurlMachineryFailure);

  switch (head->method) {
    case MethodOption::kGet:
      Set(easy, CURLOPT_HTTPGET, 1L);
      break;
    case MethodOption::kHead:
      Set(easy, CURLOPT_NOBODY, 1L);
      break;
    case MethodOption::kPost:
      Set(easy, CURLOPT_POST, 1L);
      break;
    case MethodOption::kCustom:
      Set(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
      break;
  }
  if (head->body_size) {
    // Never null: libcurl would then read the body from standard input.
    const char* data = request.body && request.body->data() ? request.body->data() : "";
    Set(easy, CURLOPT_POSTFIELDS, data);
    Set(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(*head->body_size));
  }

  // Appending to the list fails only for lack of memory.
  for (const std::string& line : head->header_lines)
    if (!header_list_.Append(line)) RaiseInternalFailure(kLibcurlMachineryFailure);
  Set(easy, CURLOPT_HTTPHEADER, header_list_.get());
  Set(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS));
}

void Transfer::SetCallbacks() {
  CURL* easy = easy_.get();
  Set(easy, CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
  Set(easy, CURLOPT_HEADERDATA, static_cast<void*>(this));
  Set(easy, CURLOPT_WRITEFUNCTION, &Transfer::OnBody);
  Set(easy, CURLOPT_WRITEDATA, static_cast<void*>(this));
  Set(easy, CURLOPT_PREREQFUNCTION, &Transfer::OnRequestStart);
  Set(easy, CURLOPT_PREREQDATA, static_cast<void*>(this));
}

Transfer::~Transfer() {
  if (loop_ != nullptr) loop_->Remove(*this);
}

long Transfer::http_version() const {
  long version = 0;
  curl_easy_getinfo(easy_.get(), CURLINFO_HTTP_VERSION, &version);
  return version;
}

TransferOutcome Transfer::Outcome() const {
  TransferOutcome outcome;
  outcome.code = done_ ? result_ : CURLE_OK;
  outcome.error_text = error_buffer_;
  outcome.request_started = attempts_ > 0;
  curl_easy_getinfo(easy_.get(), CURLINFO_OS_ERRNO, &outcome.os_error);
  return outcome;
}

CURLcode Transfer::BeginBody() {
  in_body_phase_ = true;
  // libcurl refuses to resume a transfer it has ended; its outcome stands.
  if (done_) return CURLE_OK;
  return curl_easy_pause(easy_.get(), CURLPAUSE_CONT);
}

size_t Transfer::OnHeader(char* data, size_t size, size_t count, void* opaque) {
  auto* self = static_cast<Transfer*>(opaque);
  std::string_view line(data, size * count);
  if (self->head_complete_) return line.size();  // trailers
  if (line.starts_with("HTTP/")) {
    // A new head: an interim (1xx) one may have come before it.
    self->location_.reset();
  } else if (line == "\r\n" || line == "\n") {
    long status = 0;
    curl_easy_getinfo(self->easy_.get(), CURLINFO_RESPONSE_CODE, &status);
    // A server that switches protocols has said its last word in HTTP.
    if (status >= 200 || status == 101) {
      self->head_complete_ = true;
      self->status_ = static_cast<int>(status);
    }
  } else if (StartsWithNoCase(line, "location:") && !self->location_) {
    self->location_ = std::string(TrimBlanks(line.substr(std::strlen("location:"))));
  }
  return line.size();
}

size_t Transfer::OnBody(char* data, size_t size, size_t count, void* opaque) {
  auto* self = static_cast<Transfer*>(opaque);
  // In the head phase the body waits until someone asks for it.
  if (!self->in_body_phase_) return CURL_WRITEFUNC_PAUSE;
  std::size_t bytes = size * count;
  try {
    self->body_.append(data, bytes);
  } catch (const std::bad_alloc&) {
    FatalAllocationFailure(self->body_.size() + bytes);
  } catch (const std::length_error&) {
    FatalAllocationFailure(self->body_.size() + bytes);
  }
  return bytes;
}

int Transfer::OnRequestStart(void* opaque, char*, char* local_ip, int, int local_port) {
  auto* self = static_cast<Transfer*>(opaque);
  // libcurl sends a request again by itself in two cases: an HTTP/2 server
  // refused the stream, or a reused HTTP/1.1 connection died before an
  // answer.  Only the first is allowed, within the budget.
  if (self->attempts_ > 0) {
    if (self->http1_connections_ && self->http1_connections_->contains(self->connection_)) {
      self->stopped_retry_ = StoppedRetry::kDeadHttp1Connection;
      return CURL_PREREQFUNC_ABORT;
    }
    if (self->attempts_ >= self->attempts_allowed_) {
      self->stopped_retry_ = StoppedRetry::kRefusedStream;
      return CURL_PREREQFUNC_ABORT;
    }
  }
  ++self->attempts_;
  self->connection_ = std::string(local_ip) + " " + std::to_string(local_port);
  return CURL_PREREQFUNC_OK;
}

}  // namespace tepsil::http
