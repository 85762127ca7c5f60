// The request head handed to libcurl for one hop.
#ifndef TEPSIL_CLIENT_HTTP_REQUEST_HEAD_H_
#define TEPSIL_CLIENT_HTTP_REQUEST_HEAD_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tepsil::http {

// The lines of libcurl's custom header list, so that the head on the wire
// is the request's own headers in their order, then "content-length" (when
// there is a body), "accept: */*" (unless the request has an accept
// header) and "host".  libcurl adds one line of its own: "Content-Type:
// application/x-www-form-urlencoded" when a request that sends a body
// names no content type.  The list starts with an empty
// "Host:" entry, which stops libcurl's own Host line, and ends with an
// empty "Expect:" entry, which stops the "Expect: 100-continue" that
// libcurl adds to large bodies.  Over HTTP/2 libcurl turns "host" into the
// ":authority" pseudo-header.  `body_size` is empty for a request without
// body.
std::vector<std::string> HeaderLines(const std::vector<std::pair<std::string, std::string>>& headers,
                                     std::optional<std::size_t> body_size, std::string_view authority);

// The "host" header value of the absolute http or https URL `url`: its
// host, with ":port" when the port is not the scheme's default.  Empty when
// `url` does not parse.
std::optional<std::string> AuthorityOf(std::string_view url);

}  // namespace tepsil::http

#endif  // TEPSIL_CLIENT_HTTP_REQUEST_HEAD_H_
