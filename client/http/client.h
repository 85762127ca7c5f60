// The blocking HTTP client: one request at a time, with the program's
// fixed settings (time limits, redirects, proxies, trusted roots, TLS).
#ifndef TEPSIL_CLIENT_HTTP_CLIENT_H_
#define TEPSIL_CLIENT_HTTP_CLIENT_H_

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "client/runtime/byte_buffer.h"
#include "client/runtime/result.h"

namespace tepsil::http {

// A request under construction.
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
class Transfer;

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
  friend class Client;
  explicit Response(std::unique_ptr<Transfer> transfer);
  std::unique_ptr<Transfer> transfer_;
};

// Move-only owner of the client's resources; releasing it ends all of its
// work.
class Client {
 public:
  // Creates a client with the default settings and loads the trusted
  // roots.  A client that cannot be created is an internal failure.
  static Client Create();

  Client(Client&&) noexcept;
  Client& operator=(Client&&) noexcept;
  ~Client();

  // Sends `request` and waits at most 30 s for the final response head,
  // following redirects.  Failures carry the request's URL in their first
  // cause, e.g. "error sending request for url (URL)".
  Result<Response> Send(Request request);

 private:
  explicit Client(std::unique_ptr<ClientCore> core);
  std::unique_ptr<ClientCore> core_;
};

}  // namespace tepsil::http

#endif  // TEPSIL_CLIENT_HTTP_CLIENT_H_
