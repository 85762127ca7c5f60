// The redirect rules: which statuses are followed, what they do to the
// request, and where a Location points.
#ifndef TEPSIL_CLIENT_HTTP_REDIRECT_H_
#define TEPSIL_CLIENT_HTTP_REDIRECT_H_

#include <string>
#include <string_view>

namespace tepsil::http {

// At most this many redirects are followed in a row; one more fails.
inline constexpr int kMaxRedirects = 10;

enum class RedirectAction {
  kNone,            // not a redirect: the response is final
  kRepeat,          // same method, same body
  kGetWithoutBody,  // a GET without body and without the body's headers (DropBodyHeaders)
};

// What a `status` answer to a `method` request does: 301 and 302 turn a
// POST into a GET; 303 turns everything but HEAD into a GET; 307 and 308
// repeat the request.  Every other status is final.
RedirectAction RedirectActionFor(int status, std::string_view method);

// Where a Location header value points, seen from `base_url`.
struct LocationTarget {
  enum class Kind {
    kUrl,               // `url` is the absolute target
    kUnusable,          // not a URL: the redirect is not followed
    kSchemeNotAllowed,  // a URL whose scheme is neither http nor https
  };
  Kind kind = Kind::kUnusable;
  // Set for kUrl only: an http or https URL of visible ASCII alone, with
  // no user info and no fragment, that AuthorityOf and libcurl accept.
  std::string url;
};

// Resolves `location` (absolute or relative) against the absolute http or
// https URL `base_url` as browsers read a Location: blanks and controls
// around it and tabs and line breaks inside it are dropped, the fragment
// is dropped, "\" counts as "/" before the query, user info is dropped,
// the host is lower-cased with its default port left out, and bytes that
// have no place in the path or query (controls, blanks, non-ASCII bytes,
// quotes, angle brackets and the like) are percent-encoded byte by byte.
// An empty value, a host that is empty or holds anything but ASCII
// letters, digits, "-", "." and "_" (or an IP literal in brackets), and a
// port that is not a number from 1 to 65535 make it unusable.
LocationTarget ResolveLocation(std::string_view base_url, std::string_view location);

}  // namespace tepsil::http

#endif  // TEPSIL_CLIENT_HTTP_REDIRECT_H_
