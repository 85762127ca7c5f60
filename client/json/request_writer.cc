#include "client/json/request_writer.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace tepsil {
namespace {

// For each byte: 0 when it is copied, else the letter after the backslash
// of its escape ('u' for the six-character form).
constexpr std::array<char, 256> kEscapeLetter = [] {
  std::array<char, 256> table{};
  for (int byte = 0; byte < 0x20; ++byte) table[byte] = 'u';
  table['\b'] = 'b';
  table['\t'] = 't';
  table['\n'] = 'n';
  table['\f'] = 'f';
  table['\r'] = 'r';
  table['"'] = '"';
  table['\\'] = '\\';
  return table;
}();

// Appends `text` between quotation marks, escaped.
void WriteString(std::string_view text, ByteBuffer& out) {
  static constexpr char kHexDigits[] = "0123456789abcdef";
  out.Append('"');
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t length = text.size();
  std::size_t run_start = 0;
  std::size_t i = 0;
  while (i < length) {
    // Pass over plain bytes eight at a time: no control byte, '"' or '\'.
    while (length - i >= 8) {
      uint64_t word;
      std::memcpy(&word, bytes + i, 8);
      constexpr uint64_t kOnes = 0x0101010101010101ULL;
      constexpr uint64_t kHighs = 0x8080808080808080ULL;
      uint64_t control = (word - kOnes * 0x20) & ~word;
      uint64_t quote = word ^ (kOnes * '"');
      uint64_t backslash = word ^ (kOnes * '\\');
      uint64_t special = (control | ((quote - kOnes) & ~quote) | ((backslash - kOnes) & ~backslash)) & kHighs;
      if (special != 0) break;
      i += 8;
    }
    if (i == length) break;
    const char letter = kEscapeLetter[bytes[i]];
    if (letter == 0) {
      ++i;
      continue;
    }
    out.Append(text.substr(run_start, i - run_start));
    if (letter == 'u') {
      const char escape[6] = {'\\', 'u', '0', '0', kHexDigits[bytes[i] >> 4], kHexDigits[bytes[i] & 0xF]};
      out.Append(std::string_view(escape, 6));
    } else {
      const char escape[2] = {'\\', letter};
      out.Append(std::string_view(escape, 2));
    }
    run_start = ++i;
  }
  out.Append(text.substr(run_start));
  out.Append('"');
}

}  // namespace

void serialize(const TepsilRequest& request, ByteBuffer& out) {
  out.Append('{');
  WriteString("text", out);
  out.Append(':');
  WriteString(request.text.view(), out);
  out.Append('}');
}

}  // namespace tepsil
