#include "client/json/request_writer.h"

#include <array>
#include <cstddef>
#include <string_view>

#include "client/json/string_scan.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

constexpr char kHexDigits[] = "0123456789abcdef";

// The longest escape, and the most one text byte can become.
constexpr std::size_t kMaxEscapeLength = 6;

// Writes the escape of `byte`, which needs one, at `out`; returns the end.
char* WriteEscape(unsigned char byte, char* out) {
  const char letter = kEscapeLetter[byte];
  out[0] = '\\';
  out[1] = letter;
  if (letter != 'u') return out + 2;
  out[2] = '0';
  out[3] = '0';
  out[4] = kHexDigits[byte >> 4];
  out[5] = kHexDigits[byte & 0xF];
  return out + 6;
}

#if defined(__SSE2__)
constexpr std::size_t kBlock = 16;
// Bytes the block loop may write beyond the escaped text: it stores whole
// blocks and keeps only the bytes up to the first one to escape.
constexpr std::size_t kOverrun = kBlock;

// A bit per byte of `block` that needs an escape: below 0x20, '"' or '\'.
inline unsigned EscapeMask(__m128i block) {
  // Flipping the top bit turns the unsigned test "below 0x20" into a
  // signed one: 0x00..0x1F become the lowest 32 values.
  const __m128i flipped = _mm_xor_si128(block, _mm_set1_epi8(static_cast<char>(0x80)));
  const __m128i control = _mm_cmplt_epi8(flipped, _mm_set1_epi8(static_cast<char>(0x20 ^ 0x80)));
  const __m128i quote = _mm_cmpeq_epi8(block, _mm_set1_epi8('"'));
  const __m128i backslash = _mm_cmpeq_epi8(block, _mm_set1_epi8('\\'));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(control, _mm_or_si128(quote, backslash))));
}
#else
constexpr std::size_t kOverrun = 0;
#endif

// Writes `length` bytes of `text` escaped at `out`, which has room for
// kMaxEscapeLength * length + kOverrun bytes; returns the end.  Each block
// of plain bytes is copied whole, and the copy is cut at the first byte
// that needs an escape, so an escape costs one pass of the loop rather
// than a call and a mispredicted branch per byte around it.
char* EscapeInto(const unsigned char* text, std::size_t length, char* out) {
  const unsigned char* const end = text + length;
#if defined(__SSE2__)
  while (static_cast<std::size_t>(end - text) >= kBlock) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), block);
    const unsigned mask = EscapeMask(block);
    if (mask == 0) {
      text += kBlock;
      out += kBlock;
      continue;
    }
    const unsigned plain = static_cast<unsigned>(__builtin_ctz(mask));
    text += plain;
    out = WriteEscape(*text++, out + plain);
  }
#endif
  while (text < end) {
    const unsigned char byte = *text++;
    if (kEscapeLetter[byte] == 0) {
      *out++ = static_cast<char>(byte);
    } else {
      out = WriteEscape(byte, out);
    }
  }
  return out;
}

// Appends escaped bytes of `text` from `from` on, each run of plain bytes
// with one Append at the next escape and each escape with one more, until
// an append has grown `out` or the text ends; returns where it stopped,
// always just after an escape or at the end, so no run is left half done.
//
// This is the path the buffer grows on: doing the appends one by one
// makes each growth exactly the one that the same append would make in
// isolation, whatever the sizes.
std::size_t AppendUntilGrown(std::string_view text, std::size_t from, ByteBuffer& out) {
  const std::size_t capacity = out.capacity();
  std::size_t run_start = from;
  for (;;) {
    // The bytes that end a plain stretch of a JSON string are exactly the
    // ones that need an escape.
    const std::size_t i = FindEndOfPlainStretch(text, run_start);
    if (i == text.size()) break;
    out.Append(text.substr(run_start, i - run_start));
    char escape[kMaxEscapeLength];
    const auto byte = static_cast<unsigned char>(text[i]);
    out.Append(std::string_view(escape, static_cast<std::size_t>(WriteEscape(byte, escape) - escape)));
    run_start = i + 1;
    if (out.capacity() != capacity) return run_start;
  }
  out.Append(text.substr(run_start));
  return text.size();
}

// Below this many bytes of room for escaping, escaping straight into the
// buffer is not worth the switch.
constexpr std::size_t kMinimumDirect = 64;

// Appends `text` between quotation marks, escaped.
//
// Most of the text is escaped straight into the buffer's spare room,
// block by block, whenever that room holds the block even if every byte
// needed the longest escape: such a block would not grow the buffer
// however it was appended.  Only where the room runs short are the
// appends made one by one, so the buffer grows exactly as it would if
// every run and every escape were appended in turn.
void WriteString(std::string_view text, ByteBuffer& out) {
  out.Append('"');
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t done = 0;
  while (done < text.size()) {
    const std::size_t room = out.spare_size();
    std::size_t direct = room > kOverrun ? (room - kOverrun) / kMaxEscapeLength : 0;
    if (direct > text.size() - done) direct = text.size() - done;
    if (direct >= kMinimumDirect || (direct > 0 && direct == text.size() - done)) {
      char* start = out.spare();
      out.Commit(static_cast<std::size_t>(EscapeInto(bytes + done, direct, start) - start));
      done += direct;
    } else {
      done = AppendUntilGrown(text, done, out);
    }
  }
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
