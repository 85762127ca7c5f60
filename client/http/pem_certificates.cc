#include "client/http/pem_certificates.h"

#include <array>
#include <cstdint>

namespace tepsil::http {
namespace {

// Meaning of each byte in base64 text: its 6-bit value, or one of these.
constexpr std::int8_t kBase64Blank = -1;  // line breaks and blanks, skipped
constexpr std::int8_t kBase64Pad = -2;
constexpr std::int8_t kBase64Bad = -3;

constexpr std::array<std::int8_t, 256> kBase64Values = [] {
  std::array<std::int8_t, 256> values{};
  values.fill(kBase64Bad);
  constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (std::size_t i = 0; i < kAlphabet.size(); ++i)
    values[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
  for (char blank : {' ', '\t', '\r', '\n'}) values[static_cast<unsigned char>(blank)] = kBase64Blank;
  values['='] = kBase64Pad;
  return values;
}();

}  // namespace

// This runs over every certificate of every file read: whole groups of
// four characters, the bulk of each line, take the first branch.
std::optional<std::string> DecodeBase64(std::string_view text) {
  std::string decoded(text.size() / 4 * 3, '\0');
  char* out = decoded.data();
  const auto* in = reinterpret_cast<const unsigned char*>(text.data());
  const unsigned char* const end = in + text.size();
  std::uint32_t group = 0;
  int group_length = 0;
  int padding = 0;
  while (in != end) {
    if (group_length == 0 && end - in >= 4) {
      const std::int32_t a = kBase64Values[in[0]], b = kBase64Values[in[1]], c = kBase64Values[in[2]],
                         d = kBase64Values[in[3]];
      if ((a | b | c | d) >= 0) {
        if (padding > 0) return std::nullopt;  // data after padding
        const auto whole = static_cast<std::uint32_t>(a << 18 | b << 12 | c << 6 | d);
        out[0] = static_cast<char>(whole >> 16);
        out[1] = static_cast<char>((whole >> 8) & 0xFF);
        out[2] = static_cast<char>(whole & 0xFF);
        out += 3;
        in += 4;
        continue;
      }
    }
    const std::int8_t value = kBase64Values[*in++];
    if (value == kBase64Blank) continue;
    if (value >= 0) {
      if (padding > 0) return std::nullopt;  // data after padding
      group = (group << 6) | static_cast<std::uint32_t>(value);
    } else if (value == kBase64Pad) {
      // Padding only in the last two places of the last group.
      if (group_length < 2) return std::nullopt;
      ++padding;
      group <<= 6;
    } else {
      return std::nullopt;
    }
    if (++group_length == 4) {
      *out++ = static_cast<char>(group >> 16);
      if (padding < 2) *out++ = static_cast<char>((group >> 8) & 0xFF);
      if (padding < 1) *out++ = static_cast<char>(group & 0xFF);
      group = 0;
      group_length = 0;
    }
  }
  if (group_length != 0) return std::nullopt;
  decoded.resize(static_cast<std::size_t>(out - decoded.data()));
  return decoded;
}

}  // namespace tepsil::http
