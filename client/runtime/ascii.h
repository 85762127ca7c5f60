// ASCII character tests and case folding, independent of the C locale: the
// texts they read (URLs, header and variable names, certificate names,
// /proc listings) are ASCII by definition, whatever the user's locale says.
#ifndef TEPSIL_CLIENT_RUNTIME_ASCII_H_
#define TEPSIL_CLIENT_RUNTIME_ASCII_H_

#include <string>
#include <string_view>

namespace tepsil {

constexpr bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool IsAsciiLetterOrDigit(char c) { return IsAsciiLetter(c) || IsAsciiDigit(c); }

// `c` with A-Z mapped to a-z; every other byte unchanged.
constexpr char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string AsciiLower(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) c = AsciiLower(c);
  return lowered;
}

// Whether `text` starts with `lower_prefix`, ignoring the case of `text`;
// `lower_prefix` must be in lower case already.
constexpr bool StartsWithNoCase(std::string_view text, std::string_view lower_prefix) {
  if (text.size() < lower_prefix.size()) return false;
  for (std::size_t i = 0; i < lower_prefix.size(); ++i) {
    if (AsciiLower(text[i]) != lower_prefix[i]) return false;
  }
  return true;
}

// The value of a hexadecimal digit of either case, or -1 for any other byte.
constexpr int HexDigitValue(char c) {
  if (IsAsciiDigit(c)) return c - '0';
  c = AsciiLower(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace tepsil

#endif  // TEPSIL_CLIENT_RUNTIME_ASCII_H_
