// Small helpers for reading URLs and proxy settings.
#ifndef TEPSIL_CLIENT_HTTP_URL_TEXT_H_
#define TEPSIL_CLIENT_HTTP_URL_TEXT_H_

#include <algorithm>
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

}  // namespace tepsil::http

#endif  // TEPSIL_CLIENT_HTTP_URL_TEXT_H_
