// What a hop's request line and header block are made of: the method and
// body as libcurl is told them, the header lines, the authority, and the
// headers a redirect to a GET leaves behind.  Everything that decides the
// head on the wire lives here, except the headers a request brings: the
// program's own request names its content type itself
// ("content-type: application/json", added in client/app/tepsil_main.cc).
#ifndef TEPSIL_CLIENT_HTTP_REQUEST_HEAD_H_
#define TEPSIL_CLIENT_HTTP_REQUEST_HEAD_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tepsil::http {

// True when a `method` request whose body holds `body_size` bytes sends
// that body, with its length: always, except for a GET or HEAD with an
// empty body, which has no body at all.
bool SendsBody(std::string_view method, std::size_t body_size);

// How libcurl is told the method; each way writes the method's own name
// in the request line.
enum class MethodOption {
  kGet,     // CURLOPT_HTTPGET
  kHead,    // CURLOPT_NOBODY
  kPost,    // CURLOPT_POST
  kCustom,  // CURLOPT_CUSTOMREQUEST with the method's name
};

// A hop's request line and header block in the form libcurl takes them.
struct RequestHead {
  MethodOption method = MethodOption::kGet;
  // The size of the body sent, with a "content-length"; empty when no body
  // is sent.
  std::optional<std::size_t> body_size;
  // libcurl's custom header list, see HeaderLines.
  std::vector<std::string> header_lines;
};

// The head of a `method` request to the absolute http or https URL `url`
// with `headers` and a body of `body_size` bytes (empty for a request
// without body).  A GET or HEAD without body uses libcurl's own option; a
// POST always sends a body, an empty one when it has none; any other
// method, and a GET or HEAD with a body, is named as it stands and sends
// its body if it has one.  Empty when `url` has no authority (see
// AuthorityOf).
std::optional<RequestHead> RequestHeadFor(std::string_view method, std::string_view url,
                                          const std::vector<std::pair<std::string, std::string>>& headers,
                                          std::optional<std::size_t> body_size);

// The lines of libcurl's custom header list, so that the head on the wire
// is the request's own headers in their order (but for a "content-length"
// or "host" of their own), then "content-length" (when there is a body),
// "accept: */*" (unless the request has an accept header) and "host".
// libcurl adds one line of its own: "Content-Type:
// application/x-www-form-urlencoded" when a request that sends a body
// names no content type.  The list starts with an empty "Host:" entry,
// which stops libcurl's own Host line, and ends with an empty "Expect:"
// entry, which stops the "Expect: 100-continue" that libcurl adds to large
// bodies.  Over HTTP/2 libcurl turns "host" into the ":authority"
// pseudo-header.  `body_size` is empty for a request without body.
std::vector<std::string> HeaderLines(const std::vector<std::pair<std::string, std::string>>& headers,
                                     std::optional<std::size_t> body_size, std::string_view authority);

// The "host" header value of the absolute http or https URL `url`: its
// host, with ":port" when the port is not the scheme's default.  Empty when
// `url` does not parse.
std::optional<std::string> AuthorityOf(std::string_view url);

// Removes the headers that describe a body ("content-type",
// "content-length", "content-encoding", "transfer-encoding"), as a
// redirect does that turns the request into a GET without body; names are
// lower case.
void DropBodyHeaders(std::vector<std::pair<std::string, std::string>>& headers);

}  // namespace tepsil::http

#endif  // TEPSIL_CLIENT_HTTP_REQUEST_HEAD_H_
