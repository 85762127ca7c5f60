// Redaction of a proxy URL, for tests that check no credential shows.
#ifndef TEPSIL_CLIENT_TESTING_REDACTED_PROXY_H_
#define TEPSIL_CLIENT_TESTING_REDACTED_PROXY_H_

#include <string>
#include <string_view>

namespace tepsil::http {

// `proxy_url` without its user information, for any text that must name
// a proxy: everything between "://" (or the start) and the last "@" is
// dropped, so no part of a password shows even when it holds unescaped
// delimiters.
std::string RedactedProxy(std::string_view proxy_url);

}  // namespace tepsil::http

#endif  // TEPSIL_CLIENT_TESTING_REDACTED_PROXY_H_
