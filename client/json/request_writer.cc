#include "client/json/request_writer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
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

// For each byte that needs one, its escape, padded to eight bytes so that
// it is written with one store, with the escape's length in the last one;
// zeros for the others.
constexpr std::array<std::array<char, 8>, 256> kEscapes = [] {
  std::array<std::array<char, 8>, 256> escapes{};
  for (int byte = 0; byte < 256; ++byte) {
    const char letter = kEscapeLetter[byte];
    if (letter == 0) continue;
    auto& escape = escapes[byte];
    escape[0] = '\\';
    escape[1] = letter;
    escape[7] = 2;
    if (letter == 'u') {
      escape[2] = '0';
      escape[3] = '0';
      escape[4] = kHexDigits[byte >> 4];
      escape[5] = kHexDigits[byte & 0xF];
      escape[7] = 6;
    }
  }
  return escapes;
}();

// The escape of `byte`, which needs one.
inline std::string_view EscapeOf(unsigned char byte) {
  return {kEscapes[byte].data(), static_cast<std::size_t>(kEscapes[byte][7])};
}

// Writes the escape of `byte`, which needs one, at `out`, which has room
// for eight bytes; returns the end of the escape.
inline char* WriteEscape(unsigned char byte, char* out) {
  uint64_t escape;
  std::memcpy(&escape, kEscapes[byte].data(), 8);
  std::memcpy(out, &escape, 8);
  // The length is the last byte, taken from the word already loaded.
  if constexpr (std::endian::native == std::endian::little) return out + (escape >> 56);
  return out + static_cast<unsigned char>(kEscapes[byte][7]);
}

// The escaping goes by blocks of this many bytes.
constexpr std::size_t kBlock = 64;
// Bytes a block's escaping may write beyond its escaped text: it copies
// plain bytes 32 or 64 at a time and writes escapes eight bytes at a time.
constexpr std::size_t kOverrun = kBlock;
// Room for any block's escaped text and what it writes beyond.
constexpr std::size_t kBlockRoom = kMaxEscapeLength * kBlock + kOverrun;
// Bytes a block's escaping reads from its start: a copy of plain bytes
// from the block's end reads a block beyond it.
constexpr std::size_t kBlockReach = 2 * kBlock;

// A bit per byte of the kBlock bytes at `text` that needs an escape.
inline uint64_t EscapeMask(const unsigned char* text) {
  uint64_t mask = 0;
#if defined(__SSE2__)
  for (unsigned shift = 0; shift < kBlock; shift += 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + shift));
    // A byte is a control byte when the unsigned minimum with 0x1F is itself.
    const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(chunk, _mm_set1_epi8(0x1F)), chunk);
    const __m128i quote = _mm_cmpeq_epi8(chunk, _mm_set1_epi8('"'));
    const __m128i backslash = _mm_cmpeq_epi8(chunk, _mm_set1_epi8('\\'));
    const auto bits = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(control, _mm_or_si128(quote, backslash))));
    mask |= static_cast<uint64_t>(bits) << shift;
  }
#else
  for (unsigned i = 0; i < kBlock; ++i) mask |= static_cast<uint64_t>(kEscapeLetter[text[i]] != 0) << i;
#endif
  return mask;
}

// Copies at least `count` bytes, at most kBlock, from `from` to `to`.  The
// first 32 are copied whatever `count` is: between escapes in text full
// of them, a branch on the length would guess wrong too often.
inline void CopyPlain(const unsigned char* from, std::size_t count, char* to) {
  std::memcpy(to, from, 32);
  if (count > 32) std::memcpy(to + 32, from + 32, 32);
}

// Writes the first `count` (at most kBlock) of the bytes at `text` escaped
// at `out`, which has kBlockRoom bytes of room, reading up to kBlockReach
// bytes from `text`; returns the end.  The bytes to escape are found at
// once, as a bit mask, and then taken in turn: the plain bytes before each
// are copied whole, and the escape is one store of a table entry, so the
// loop has no branch that depends on what the bytes are, only on how many
// of them need an escape.
inline char* EscapeBlock(const unsigned char* text, std::size_t count, char* out) {
  uint64_t mask = EscapeMask(text);
  if (count < kBlock) mask &= (uint64_t{1} << count) - 1;
  std::size_t done = 0;
  while (mask != 0) {
    const auto at = static_cast<std::size_t>(__builtin_ctzll(mask));
    CopyPlain(text + done, at - done, out);
    out = WriteEscape(text[at], out + (at - done));
    done = at + 1;
    mask &= mask - 1;
  }
  CopyPlain(text + done, count - done, out);
  return out + (count - done);
}

// Escapes bytes of `text` from `from` on straight into the spare room of
// `out`, block by block, while that room holds whatever the next block
// can become, and commits them; returns where it stopped.  What it writes
// fits in the room, so appending the same runs and escapes one by one
// would not have grown the buffer either.
std::size_t EscapeWhileRoom(std::string_view text, std::size_t from, ByteBuffer& out) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const unsigned char* next = bytes + from;
  const unsigned char* const end = bytes + text.size();
  char* const start = out.spare();
  char* const limit = start + out.spare_size();
  char* written = start;
  while (static_cast<std::size_t>(end - next) >= kBlockReach && static_cast<std::size_t>(limit - written) >= kBlockRoom) {
    written = EscapeBlock(next, kBlock, written);
    next += kBlock;
  }
  const auto rest = static_cast<std::size_t>(end - next);
  if (rest < kBlockReach && static_cast<std::size_t>(limit - written) >= kMaxEscapeLength * rest + kOverrun) {
    // The last bytes, from a copy with room to read past them.
    unsigned char last[kBlockReach + kBlock] = {};
    if (rest != 0) std::memcpy(last, next, rest);
    for (std::size_t at = 0; at < rest; at += kBlock) written = EscapeBlock(last + at, std::min(kBlock, rest - at), written);
    next = end;
  }
  out.Commit(static_cast<std::size_t>(written - start));
  return static_cast<std::size_t>(next - bytes);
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
    out.Append(EscapeOf(static_cast<unsigned char>(text[i])));
    run_start = i + 1;
    if (out.capacity() != capacity) return run_start;
  }
  out.Append(text.substr(run_start));
  return text.size();
}

// Appends `text` between quotation marks, escaped.
//
// Most of the text is escaped straight into the buffer's spare room.  Only
// where the room runs short are the appends made one by one, until the
// buffer has grown, so it grows exactly as it would if every run and every
// escape were appended in turn.
void WriteString(std::string_view text, ByteBuffer& out) {
  out.Append('"');
  std::size_t done = 0;
  while (done < text.size()) {
    done = EscapeWhileRoom(text, done, out);
    if (done < text.size()) done = AppendUntilGrown(text, done, out);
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
