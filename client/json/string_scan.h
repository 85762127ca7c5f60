// The inner loop of string reading and string skipping: the search for the
// end of a plain stretch of a JSON string.
#ifndef TEPSIL_CLIENT_JSON_STRING_SCAN_H_
#define TEPSIL_CLIENT_JSON_STRING_SCAN_H_

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tepsil {

// True for the bytes that end a plain stretch: '"', '\' and 0x00 to 0x1F.
constexpr bool EndsPlainStretch(unsigned char byte) { return byte == '"' || byte == '\\' || byte < 0x20; }

// The index of the first byte at or after `from` that ends a plain stretch,
// or text.size() when there is none.  Every other byte (DEL and 0x80 to 0xFF
// included) is passed without a test of its own.  Sixteen bytes at a time
// where SSE2 is there (always on x86-64), then eight, then one.
inline std::size_t FindEndOfPlainStretch(std::string_view text, std::size_t from) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t length = text.size();
  std::size_t i = from;
#if defined(__SSE2__)
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i highest_control = _mm_set1_epi8(0x1F);
  while (length - i >= 16) {
    __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    // A byte is a control byte when the unsigned minimum with 0x1F is itself.
    __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(chunk, highest_control), chunk);
    __m128i stop = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(chunk, quote), _mm_cmpeq_epi8(chunk, backslash)), control);
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(stop));
    if (mask != 0) return i + static_cast<std::size_t>(__builtin_ctz(mask));
    i += 16;
  }
#endif
  // The first stop is the lowest flagged byte of a word only in little-endian order.
  while (std::endian::native == std::endian::little && length - i >= 8) {
    uint64_t word;
    std::memcpy(&word, bytes + i, 8);
    constexpr uint64_t kOnes = 0x0101010101010101ULL;
    constexpr uint64_t kHighs = 0x8080808080808080ULL;
    // Each term has a byte's high bit set where that byte is a stop (exact
    // for the lowest stop byte; borrows only disturb bytes above it).
    uint64_t control = (word - kOnes * 0x20) & ~word;
    uint64_t quote = word ^ (kOnes * '"');
    uint64_t backslash = word ^ (kOnes * '\\');
    uint64_t stop = (control | ((quote - kOnes) & ~quote) | ((backslash - kOnes) & ~backslash)) & kHighs;
    if (stop != 0) return i + static_cast<std::size_t>(__builtin_ctzll(stop)) / 8;
    i += 8;
  }
  while (i < length && !EndsPlainStretch(bytes[i])) ++i;
  return i;
}

// True for the letters of the escapes that stand for one fixed character:
// '"', '\', '/', 'b', 'f', 'n', 'r' and 't'.
constexpr bool IsShortEscapeLetter(unsigned char byte) {
  switch (byte) {
    case '"': case '\\': case '/': case 'b': case 'f': case 'n': case 'r': case 't':
      return true;
    default:
      return false;
  }
}

// IsShortEscapeLetter as a table, for tests without a branch.
inline constexpr auto kIsShortEscapeLetter = [] {
  std::array<bool, 256> table{};
  for (unsigned byte = 0; byte < 256; ++byte) table[byte] = IsShortEscapeLetter(static_cast<unsigned char>(byte));
  return table;
}();

// The index of the first byte at or after `from` that ends a plain stretch
// and does not begin a whole short escape (a '\' and an IsShortEscapeLetter
// byte), or text.size() when there is none; short escapes are passed two
// bytes at a time.  So the result is on a '"', a control byte, or a '\'
// that begins a 'u' escape or an invalid one, or is the last byte.  For
// a caller that checks a string without decoding it: the common escapes
// are passed inside the sixty-four-byte step instead of ending it.
inline std::size_t FindEndOfShortEscapedStretch(std::string_view text, std::size_t from) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t length = text.size();
  std::size_t i = from;
#if defined(__SSE2__)
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i highest_control = _mm_set1_epi8(0x1F);
  // Bit k of `backslashes` is set where bytes[i + k] is a '\', and of
  // `others` where it is a '"' or a control byte.
  uint64_t backslashes = 0;
  uint64_t others = 0;
  auto scan16 = [&](unsigned shift) {
    __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i + shift));
    __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(chunk, highest_control), chunk);
    __m128i other = _mm_or_si128(_mm_cmpeq_epi8(chunk, quote), control);
    backslashes |= static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, backslash))))
                   << shift;
    others |= static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(other))) << shift;
  };
  constexpr uint64_t kEvenBits = 0x5555555555555555ULL;
  constexpr uint64_t kOddBits = ~kEvenBits;
  // Each step starts on a byte that is not an escape's letter.
  while (length - i >= 64) {
    backslashes = 0;
    others = 0;
    scan16(0);
    scan16(16);
    scan16(32);
    scan16(48);
    // Without a branch per escape, since escapes come at no steady rhythm:
    // in a run of backslashes the second of each pair is a letter, and the
    // byte after a run of odd length is one.  Adding a run's first bit
    // carries out of the run to the byte after it, on an odd bit for an odd
    // run from an even bit and on an even bit for one from an odd bit.  A
    // run that reaches the step's last byte would carry out of the word, so
    // that step takes the exact road below.
    const uint64_t run_starts = backslashes & ~(backslashes << 1);
    const uint64_t after_even_runs = (backslashes + (run_starts & kEvenBits)) & ~backslashes;
    const uint64_t after_odd_runs = (backslashes + (run_starts & kOddBits)) & ~backslashes;
    const uint64_t letters = (after_even_runs & kOddBits) | (after_odd_runs & kEvenBits);
    // The first two letters are tested here; a third or more, an unescaped
    // '"' or control byte, or a bad letter send the step the exact road.
    uint64_t untested = letters;
    bool bad_letter = false;
    for (int tested = 0; tested < 2; ++tested) {
      const unsigned offset = static_cast<unsigned>(__builtin_ctzll(untested | uint64_t{1} << 63));
      bad_letter |= (untested != 0) & !kIsShortEscapeLetter[bytes[i + offset]];
      untested &= untested - 1;
    }
    if (((others & ~letters) | untested | (backslashes >> 63)) == 0 && !bad_letter) {
      i += 64;
      continue;
    }
    // The exact road: stop by stop, in order.
    uint64_t stops = backslashes | others;
    std::size_t next = i + 64;
    while (stops != 0) {
      const unsigned offset = static_cast<unsigned>(__builtin_ctzll(stops));
      const std::size_t at = i + offset;
      if (bytes[at] != '\\' || at + 1 == length || !IsShortEscapeLetter(bytes[at + 1])) return at;
      // The letter may itself be a stop ('"' or '\'); at the step's last
      // bit it is the next step's first byte, which is then not scanned.
      stops &= ~(uint64_t{3} << offset);
      if (offset == 63) next = at + 2;
    }
    i = next;
  }
#endif
  for (;;) {
    i = FindEndOfPlainStretch(text, i);
    if (i == length || bytes[i] != '\\' || i + 1 == length || !IsShortEscapeLetter(bytes[i + 1])) return i;
    i += 2;
  }
}

}  // namespace tepsil

#endif  // TEPSIL_CLIENT_JSON_STRING_SCAN_H_
