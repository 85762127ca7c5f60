// The blocking HTTP client: one request at a time, with the program's
// fixed settings (time limits, redirects, proxies, trusted roots, TLS).
#ifndef TEPSIL_CLIENT_HTTP_CLIENT_H_
#define TEPSIL_CLIENT_HTTP_CLIENT_H_

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "client/runtime/byte_buffer.h"
#include "client/runtime/result.h"

namespace tepsil::http {

// A request under construction.  What its head on the wire is made of is
// decided in request_head.h.
struct Request {
  std::string method;
  std::string url;
  // Header names in lower case, in the order they are to be sent.
  std::vector<std::pair<std::string, std::string>> headers;
  ByteBuffer body;

  // True when a header named `name` (lower case) is present.
  bool HasHeader(std::string_view name) const;
};

class ClientCore;
class Environment;
class EventLoop;
class Transfer;

// The client's time limits; the defaults are the program's.  Tests shorten
// them.
struct ClientSettings {
  // From the hand-over of a request to the head of its final response.
  std::chrono::milliseconds head_time_limit = std::chrono::seconds(30);
  // From the start of reading the body to its end.
  std::chrono::milliseconds body_time_limit = std::chrono::seconds(30);
};

// The final response to a request: its status is known, its body is not
// read yet.  Must be released before the Client that made it.
class Response {
 public:
  Response(Response&&) noexcept;
  Response& operator=(Response&&) noexcept;
  ~Response();

  // The final status number, 100 to 999.
  int status() const;

  // Reads the whole body within a fresh 30 s limit.  Failures are
  // "error decoding response body" with their causes below it.  Uses the
  // response up.
  Result<std::string> ReadBody() &&;

 private:
  friend class ClientCore;
  Response(std::unique_ptr<Transfer> transfer, EventLoop* loop, std::chrono::milliseconds body_time_limit);
  std::unique_ptr<Transfer> transfer_;
  EventLoop* loop_ = nullptr;
  std::chrono::milliseconds body_time_limit_{};
};

// Move-only owner of the client's resources (connections, trusted roots);
// releasing it ends all of its work, waiting for name lookups that are
// still running.
class Client {
 public:
  // Creates a client with the default settings and loads the trusted
  // roots.  A client that cannot be created is an internal failure.
  static Client Create();
  // The same with the proxy and root variables read from `env` and the time
  // limits of `settings`.
  static Client CreateWith(std::unique_ptr<const Environment> env, ClientSettings settings);

  Client(Client&&) noexcept;
  Client& operator=(Client&&) noexcept;
  ~Client();

  // Sends `request` and waits at most 30 s for the final response head,
  // following redirects.  Failures carry the request's URL in their first
  // cause, e.g. "error sending request for url (URL)".
  //
  // The work runs on the calling thread.  A request whose time ran out is
  // abandoned: nothing more is done for it, and a name lookup it still
  // runs is waited for when the client is released (or at the next Send).
  Result<Response> Send(Request request);

 private:
  explicit Client(std::unique_ptr<ClientCore> core);
  std::unique_ptr<ClientCore> core_;
};

}  // namespace tepsil::http

#endif  // TEPSIL_CLIENT_HTTP_CLIENT_H_
