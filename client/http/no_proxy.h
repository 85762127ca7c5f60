// Whether a request goes direct: the hosts a NO_PROXY list exempts from the
// proxy.
#ifndef TEPSIL_CLIENT_HTTP_NO_PROXY_H_
#define TEPSIL_CLIENT_HTTP_NO_PROXY_H_

#include <optional>
#include <string>
#include <string_view>

namespace tepsil::http {

// Where a request goes, as the list's entries are compared with it.
struct NoProxyTarget {
  // The URL's host, lower case, an IPv6 address without brackets; nullopt
  // when the URL has no readable host, which only "*" then matches.
  std::optional<std::string> host;
  int port = 0;  // explicit, or the scheme's usual one
};

// Whether an entry of the list `no_proxy` covers `target`, which then goes
// direct.  Entries are separated by ","; each is trimmed of blanks and
// tabs, empty entries are ignored, and any one entry that matches is
// enough:
//   - "*" matches every host.
//   - A name matches itself and every name below it, ignoring case and a
//     final ".": "example.com" matches "example.com" and "a.example.com"
//     but not "badexample.com".  A leading "." or "*." means the same.
//   - An IP address matches the same address only (IPv6 with or without
//     brackets, compared as addresses, so "::1" matches "[0:0::1]");
//     "address/bits" matches a CIDR range.  Names are never resolved: a
//     name in the URL does not match an address in the list, and an
//     address in the URL does not match a name.
//   - An entry may end in ":port" ("[v6]:port" for IPv6); it then matches
//     only a target with that port.
bool MatchesNoProxy(std::string_view no_proxy, const NoProxyTarget& target);

}  // namespace tepsil::http

#endif  // TEPSIL_CLIENT_HTTP_NO_PROXY_H_
