// Small helpers for reading URLs and proxy settings.
#ifndef TEPSIL_CLIENT_HTTP_URL_TEXT_H_
#define TEPSIL_CLIENT_HTTP_URL_TEXT_H_

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "client/runtime/ascii.h"

namespace tepsil::http {

// A URL scheme: a letter, then letters, digits, "+", "-" and ".".
inline bool IsSchemeText(std::string_view scheme) {
  if (scheme.empty() || !IsAsciiLetter(scheme[0])) return false;
  return std::all_of(scheme.begin(), scheme.end(),
                     [](char c) { return IsAsciiLetterOrDigit(c) || c == '+' || c == '-' || c == '.'; });
}

// A decimal port of 1 to 65535; leading zeros are allowed.
inline std::optional<int> ParsePort(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  int port = 0;
  for (char c : digits) {
    if (!IsAsciiDigit(c)) return std::nullopt;
    port = port * 10 + (c - '0');
    if (port > 65535) return std::nullopt;
  }
  if (port == 0) return std::nullopt;
  return port;
}

// An IP address in network byte order: 4 bytes for IPv4, 16 for IPv6.
struct IpAddress {
  int family = 0;  // AF_INET or AF_INET6
  std::array<unsigned char, 16> bytes{};

  std::size_t size() const { return family == AF_INET ? 4 : 16; }
};

// Strict dotted-quad IPv4, or IPv6 without brackets or zone; nullopt for
// anything else.
inline std::optional<IpAddress> ParseIp(std::string_view text) {
  if (text.empty() || text.size() > 64) return std::nullopt;
  const std::string terminated(text);
  IpAddress address;
  for (int family : {AF_INET, AF_INET6}) {
    if (inet_pton(family, terminated.c_str(), address.bytes.data()) == 1) {
      address.family = family;
      return address;
    }
  }
  return std::nullopt;
}

}  // namespace tepsil::http

#endif  // TEPSIL_CLIENT_HTTP_URL_TEXT_H_
