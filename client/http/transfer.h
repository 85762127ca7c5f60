// One libcurl transfer: one attempt at one hop of a request, from the
// request head to the end of the response body.
#ifndef TEPSIL_CLIENT_HTTP_TRANSFER_H_
#define TEPSIL_CLIENT_HTTP_TRANSFER_H_

#include <curl/curl.h>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "client/http/curl_handles.h"
#include "client/http/failure.h"
#include "client/runtime/byte_buffer.h"

namespace tepsil::http {

class EventLoop;
class TrustedRoots;

// Everything one hop sends, and how; RequestHeadFor makes its head.
struct HopRequest {
  std::string method;
  std::string url;  // absolute http or https URL
  std::vector<std::pair<std::string, std::string>> headers;
  std::shared_ptr<const ByteBuffer> body;  // null for a request without body
  std::optional<std::string> proxy;  // null for a direct connection
  const TrustedRoots* roots = nullptr;
  // How many times the request may go out on this transfer: libcurl sends
  // it again by itself when an HTTP/2 server refuses the stream.
  int attempts_allowed = 1;
  // The connections (see Transfer::connection) that carried HTTP/1.1
  // answers before, or null.
  const std::set<std::string>* http1_connections = nullptr;
};

// The transfer runs in two phases.  In the head phase it stops at the head
// of the final response (a 1xx head is not final, except 101, after which
// no other head can follow); body bytes that arrive early are held back by
// pausing.  In the body phase (after BeginBody) it runs to its end,
// collecting the body.  An EventLoop drives it.
class Transfer {
 public:
  // A configured transfer, not yet added to an event loop.  A failure to
  // configure it is an internal failure.
  static std::unique_ptr<Transfer> Create(const HopRequest& request);

  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;
  // Leaves the event loop it is in first, so that no path (an internal
  // failure unwinding included) frees an easy handle libcurl still drives.
  ~Transfer();

  CURL* easy() const { return easy_.get(); }

  // True once the final head has arrived.
  bool head_complete() const { return head_complete_; }
  // True once libcurl has ended the transfer; result() says how.
  bool done() const { return done_; }
  CURLcode result() const { return result_; }
  // Called by the event loop when libcurl ends the transfer.
  void MarkDone(CURLcode result) {
    done_ = true;
    result_ = result;
  }

  // The final status; valid once head_complete().
  int status() const { return status_; }
  // The first Location header of the final head, trimmed, if any.
  const std::optional<std::string>& location() const { return location_; }
  // The HTTP version of the final response (CURL_HTTP_VERSION_*).
  long http_version() const;

  // How many times the request went out on this transfer.
  int attempts() const { return attempts_; }
  // The local address and port of the connection of the last attempt,
  // which tells connections apart.
  const std::string& connection() const { return connection_; }

  // Why the transfer was stopped when libcurl wanted to send the request
  // again.
  enum class StoppedRetry {
    kNone,
    kRefusedStream,        // HTTP/2 stream refused, beyond the budget
    kDeadHttp1Connection,  // a reused HTTP/1.1 connection died; never sent again
  };
  StoppedRetry stopped_retry() const { return stopped_retry_; }

  // What went wrong, for the failure texts.
  TransferOutcome Outcome() const;

  // Enters the body phase and lets held-back bytes through.  A transfer
  // that libcurl already ended (the whole body came with the head) has
  // nothing to resume and takes the same road.  Returns libcurl's failure
  // to resume, which only its own machinery can cause.
  CURLcode BeginBody();
  // The body collected so far.
  std::string TakeBody() { return std::move(body_); }

 private:
  Transfer() = default;

  // The steps of Create that need the transfer itself; a failure to set an
  // option is an internal failure.

  // The URL, and the options that keep the transfer safe: no redirects,
  // signals, diagnostics or credentials of libcurl's own.
  void SetBasicOptions(const std::string& url);
  // The method, the body and the header block, from RequestHeadFor.
  void SetHead(const HopRequest& request);
  // The callbacks below, with this transfer as their data.
  void SetCallbacks();

  static size_t OnHeader(char* data, size_t size, size_t count, void* self);
  static size_t OnBody(char* data, size_t size, size_t count, void* self);
  static int OnRequestStart(void* self, char*, char*, int, int);

  friend class EventLoop;

  EasyHandle easy_;
  // The loop that drives this transfer, or null; kept by EventLoop.
  EventLoop* loop_ = nullptr;
  // libcurl reads the body from here, possibly until the body phase.
  std::shared_ptr<const ByteBuffer> request_body_;
  HeaderList header_list_;
  char error_buffer_[CURL_ERROR_SIZE] = {};

  int attempts_allowed_ = 1;
  const std::set<std::string>* http1_connections_ = nullptr;
  int attempts_ = 0;
  std::string connection_;
  StoppedRetry stopped_retry_ = StoppedRetry::kNone;

  bool in_body_phase_ = false;
  bool head_complete_ = false;
  int status_ = 0;
  std::optional<std::string> location_;
  bool done_ = false;
  CURLcode result_ = CURLE_OK;
  std::string body_;
};

}  // namespace tepsil::http

#endif  // TEPSIL_CLIENT_HTTP_TRANSFER_H_
