#include "client/json/string_escaper.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "client/json/escape_mask.h"
#include "client/json/string_scan.h"

#if defined(__x86_64__)
#include <immintrin.h>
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

// The escaping goes by blocks of the bytes one EscapeMask covers.
constexpr std::size_t kBlock = kEscapeMaskBytes;
// Bytes a block's escaping may write beyond its escaped text: it copies
// plain bytes 32 or 64 at a time and writes escapes eight bytes at a time.
constexpr std::size_t kOverrun = kBlock;
// Room for any block's escaped text and what it writes beyond.
constexpr std::size_t kBlockRoom = kMaxEscapeLength * kBlock + kOverrun;
// Bytes a block's escaping reads from its start: a copy of plain bytes
// from the block's end reads a block beyond it.
constexpr std::size_t kBlockReach = 2 * kBlock;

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
inline char* EscapeBlock(const unsigned char* text, std::size_t count, char* out, uint64_t mask) {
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
inline char* EscapeBlock(const unsigned char* text, std::size_t count, char* out) {
  // The bytes that end a plain stretch are exactly those that need an escape.
  return EscapeBlock(text, count, out, EscapeMask(text));
}

// Whether the whole block at `text` may be escaped at `out`: another
// block follows it before `end`, and `limit` leaves room for it.
inline bool BlockFits(const unsigned char* text, const unsigned char* end, const char* out, const char* limit) {
  return static_cast<std::size_t>(end - text) >= kBlockReach && static_cast<std::size_t>(limit - out) >= kBlockRoom;
}

#if defined(__x86_64__)
// Blocks full of two-character escapes, as source code is, go faster by
// byte shuffles (SSSE3), eight bytes at a time with no branch at all: a
// table gives, for each of the 256 ways the eight bytes can need escapes,
// where each output byte comes from, and where a backslash goes in.

// For each 8-bit mask of bytes to escape: the source of each of the 8 to
// 16 output bytes (0x80 where a backslash goes, which the shuffle makes 0),
// the backslashes to add, and the number of output bytes.
struct Expansion {
  std::array<std::array<unsigned char, 16>, 256> source{};
  std::array<std::array<unsigned char, 16>, 256> backslashes{};
  std::array<unsigned char, 256> length{};
};
constexpr Expansion kExpansion = [] {
  Expansion expansion;
  for (unsigned mask = 0; mask < 256; ++mask) {
    unsigned at = 0;
    for (unsigned i = 0; i < 8; ++i) {
      if ((mask >> i) & 1) {
        expansion.source[mask][at] = 0x80;
        expansion.backslashes[mask][at++] = '\\';
      }
      expansion.source[mask][at++] = static_cast<unsigned char>(i);
    }
    for (unsigned rest = at; rest < 16; ++rest) expansion.source[mask][rest] = 0x80;
    expansion.length[mask] = static_cast<unsigned char>(at);
  }
  return expansion;
}();

// The letter of each control byte's two-character escape, by its value
// (0 for those that take six characters).
constexpr std::array<char, 16> kControlLetters = [] {
  std::array<char, 16> letters{};
  for (int byte = 0; byte < 16; ++byte)
    if (kEscapeLetter[byte] != 'u') letters[byte] = kEscapeLetter[byte];
  return letters;
}();

// Below this many bytes to escape in a block, taking them in turn costs less.
constexpr int kShuffleFrom = 4;

// EscapeBlock for a whole block, by shuffles where the block has enough
// bytes to escape and each takes two characters.
[[gnu::target("ssse3"), gnu::always_inline]] inline char* EscapeBlockSsse3(const unsigned char* text, char* out) {
  const uint64_t mask = EscapeMask(text);
  if (mask == 0) {
    std::memcpy(out, text, kBlock);
    return out + kBlock;
  }
  if (__builtin_popcountll(mask) < kShuffleFrom) return EscapeBlock(text, kBlock, out, mask);
  const __m128i control_letters = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kControlLetters.data()));
  __m128i letters[4];
  uint64_t six_character = 0;
#pragma GCC unroll 4
  for (unsigned k = 0; k < 4; ++k) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + 16 * k));
    const __m128i control = ControlBytes(chunk);
    // The letter of a control byte below 0x10; '"' and '\\' are their own.
    const __m128i letter = _mm_shuffle_epi8(control_letters, chunk);
    const __m128i below_16 = _mm_cmpeq_epi8(_mm_min_epu8(chunk, _mm_set1_epi8(0x0F)), chunk);
    const __m128i short_control = _mm_andnot_si128(_mm_cmpeq_epi8(letter, _mm_setzero_si128()), below_16);
    letters[k] = _mm_or_si128(_mm_and_si128(control, letter), _mm_andnot_si128(control, chunk));
    six_character |= static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_andnot_si128(short_control, control))))
                     << (16 * k);
  }
  if (six_character != 0) return EscapeBlock(text, kBlock, out, mask);
#pragma GCC unroll 8
  for (unsigned half = 0; half < 8; ++half) {
    const unsigned bits = static_cast<unsigned>(mask >> (8 * half)) & 0xFF;
    __m128i source = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kExpansion.source[bits].data()));
    // The upper half of a chunk takes its bytes from 8 on; a backslash's
    // 0x80 becomes 0x88, still a zero for the shuffle.
    if (half % 2 == 1) source = _mm_add_epi8(source, _mm_set1_epi8(8));
    const __m128i expanded =
        _mm_or_si128(_mm_shuffle_epi8(letters[half / 2], source),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(kExpansion.backslashes[bits].data())));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), expanded);
    out += kExpansion.length[bits];
  }
  return out;
}

// The loop of EscapeWhileRoom by EscapeBlockSsse3: escapes whole blocks
// from `*next` while they fit; moves `*next` past them and returns the
// end of what it wrote.
[[gnu::target("ssse3")]] char* EscapeBlocksSsse3(const unsigned char** next, const unsigned char* end, char* out,
                                                 const char* limit) {
  const unsigned char* text = *next;
  for (; BlockFits(text, end, out, limit); text += kBlock) out = EscapeBlockSsse3(text, out);
  *next = text;
  return out;
}

bool HasSsse3() { return __builtin_cpu_supports("ssse3"); }
#endif

// Escapes bytes of `text` from `from` on straight into the spare room of
// `out`, block by block, while that room holds whatever the next block
// can become, and commits them; returns where it stopped (text.size() when
// it reached the end).  It never grows `out`, and what it writes fits in
// the room, so appending the same runs and escapes one by one would not
// have grown the buffer either.
std::size_t EscapeWhileRoom(std::string_view text, std::size_t from, ByteBuffer& out) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const unsigned char* next = bytes + from;
  const unsigned char* const end = bytes + text.size();
  char* const start = out.spare();
  char* const limit = start + out.spare_size();
  char* written = start;
#if defined(__x86_64__)
  if (HasSsse3()) written = EscapeBlocksSsse3(&next, end, written, limit);
#endif
  for (; BlockFits(next, end, written, limit); next += kBlock) written = EscapeBlock(next, kBlock, written);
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

}  // namespace

std::string_view EscapeOf(unsigned char byte) {
  return {kEscapes[byte].data(), static_cast<std::size_t>(kEscapes[byte][7])};
}

void AppendQuotedString(std::string_view text, ByteBuffer& out) {
  out.Append('"');
  std::size_t done = 0;
  while (done < text.size()) {
    done = EscapeWhileRoom(text, done, out);
    if (done < text.size()) done = AppendUntilGrown(text, done, out);
  }
  out.Append('"');
}

}  // namespace tepsil
