// Which proxy, if any, carries a request, decided from the environment.
#ifndef TEPSIL_CLIENT_HTTP_PROXY_H_
#define TEPSIL_CLIENT_HTTP_PROXY_H_

#include <optional>
#include <string>
#include <string_view>

#include "client/http/environment.h"

namespace tepsil::http {

// The proxy for a request to `url`, normalised for CURLOPT_PROXY, or
// nullopt for a direct connection.
//
// Variables.  Each is read upper case first, and lower case only when the
// upper-case one is unset or not valid UTF-8 (GetTextUpperFirst).
//   - An https URL uses HTTPS_PROXY; an http URL (a redirect hop) uses
//     HTTP_PROXY.  When that value is unset, empty or cannot be used,
//     ALL_PROXY is used instead.  Any other scheme goes direct.
//   - When REQUEST_METHOD is set, to any value, no proxy variable is read
//     at all: under CGI a client's "Proxy:" request header arrives as
//     HTTP_PROXY, so the variables cannot be trusted there.
//
// Proxy values.  "[scheme://][user[:password]@]host[:port][/...]"
//   - Without "://" the scheme is http.  Schemes, in any case: http,
//     https, socks4, socks4a, socks5, socks5h.
//   - host is a name (letters, digits, "-", "_", ".", or non-ASCII), an
//     IPv4 address, or an IPv6 address in brackets.  Names are lower-cased.
//   - port is 1 to 65535; without one, the scheme's usual port is written
//     out (80, 443, 1080) rather than leaving libcurl to pick 1080.
//   - Credentials are kept as written (percent-encoded where needed):
//     libcurl decodes and uses them.  Anything after the authority is
//     dropped.  Blanks or control characters anywhere make the value
//     unusable, as do a bad scheme, a missing host or a bad port.
//   The result is "scheme://[userinfo@]host:port".
//
// Exceptions.  The URL goes direct, whichever variable named the proxy,
// when an entry of NO_PROXY covers its host and port (explicit, or 443/80
// by scheme); MatchesNoProxy in no_proxy.h says how entries match.
std::optional<std::string> ProxyForUrl(const Environment& env, std::string_view url);

}  // namespace tepsil::http

#endif  // TEPSIL_CLIENT_HTTP_PROXY_H_
