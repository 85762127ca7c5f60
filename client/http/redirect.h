// The redirect rules: which statuses are followed, what they do to the
// request, and where a Location points.
#ifndef TEPSIL_CLIENT_HTTP_REDIRECT_H_
#define TEPSIL_CLIENT_HTTP_REDIRECT_H_

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tepsil::http {

// At most this many redirects are followed in a row; one more fails.
inline constexpr int kMaxRedirects = 10;

enum class RedirectAction {
  kNone,            // not a redirect: the response is final
  kRepeat,          // same method, same body
  kGetWithoutBody,  // a GET without body and without the body's headers
};

// What a `status` answer to a `method` request does: 301 and 302 turn a
// POST into a GET; 303 turns everything but HEAD into a GET; 307 and 308
// repeat the request.  Every other status is final.
RedirectAction RedirectActionFor(int status, std::string_view method);

// Removes the headers that describe a body ("content-type",
// "content-length", "content-encoding", "transfer-encoding"); names are
// lower case.
void DropBodyHeaders(std::vector<std::pair<std::string, std::string>>& headers);

// Where a Location header value points, seen from `base_url`.
struct LocationTarget {
  enum class Kind {
    kUrl,               // `url` is the absolute target
    kUnusable,          // not a URL: the redirect is not followed
    kSchemeNotAllowed,  // a URL whose scheme is neither http nor https
  };
  Kind kind = Kind::kUnusable;
  std::string url;
};

// Resolves `location` (absolute or relative) against the absolute URL
// `base_url`.  A value with bytes other than visible ASCII, blanks and
// tabs, or that does not parse, is unusable; blanks inside the URL are
// percent-encoded.
LocationTarget ResolveLocation(std::string_view base_url, std::string_view location);

}  // namespace tepsil::http

#endif  // TEPSIL_CLIENT_HTTP_REDIRECT_H_
