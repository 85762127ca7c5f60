// The one test of which bytes of a JSON string need an escape: '"', '\'
// and the control bytes 0x00 to 0x1F.  The writer escapes exactly these,
// and the reader's scans stop on exactly these (they end a plain stretch
// of a string), so both take them from here, a byte, a word, sixteen
// bytes or a sixty-four-byte block at a time.
#ifndef TEPSIL_CLIENT_JSON_ESCAPE_MASK_H_
#define TEPSIL_CLIENT_JSON_ESCAPE_MASK_H_

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tepsil {

// True for the bytes that need an escape, which are the bytes that end a
// plain stretch of a string: '"', '\' and 0x00 to 0x1F.  DEL and 0x80 to
// 0xFF do not.
constexpr bool EndsPlainStretch(unsigned char byte) { return byte == '"' || byte == '\\' || byte < 0x20; }

// The eight bytes of `word` with the high bit set in each that ends a plain
// stretch, and clear in the others, exactly for the lowest such byte in
// little-endian order: borrows may set the bit of bytes above it.  Zero
// exactly when no byte ends a plain stretch.
constexpr uint64_t PlainStretchEndsInWord(uint64_t word) {
  constexpr uint64_t kOnes = 0x0101010101010101ULL;
  constexpr uint64_t kHighs = 0x8080808080808080ULL;
  const uint64_t control = (word - kOnes * 0x20) & ~word;
  const uint64_t quote = word ^ (kOnes * '"');
  const uint64_t backslash = word ^ (kOnes * '\\');
  return (control | ((quote - kOnes) & ~quote) | ((backslash - kOnes) & ~backslash)) & kHighs;
}

#if defined(__SSE2__)
// 0xFF in each byte of `chunk` from 0x00 to 0x1F, 0 in the others: a byte
// is a control byte when its unsigned minimum with 0x1F is itself.
[[gnu::always_inline]] inline __m128i ControlBytes(__m128i chunk) {
  return _mm_cmpeq_epi8(_mm_min_epu8(chunk, _mm_set1_epi8(0x1F)), chunk);
}

// 0xFF in each byte of `chunk` that ends a plain stretch, 0 in the others.
[[gnu::always_inline]] inline __m128i PlainStretchEnds(__m128i chunk) {
  const __m128i quote = _mm_cmpeq_epi8(chunk, _mm_set1_epi8('"'));
  const __m128i backslash = _mm_cmpeq_epi8(chunk, _mm_set1_epi8('\\'));
  return _mm_or_si128(_mm_or_si128(quote, backslash), ControlBytes(chunk));
}
#endif

// The bytes an EscapeMask covers: one bit each of a uint64_t.
inline constexpr std::size_t kEscapeMaskBytes = 64;

// A bit per byte of the kEscapeMaskBytes bytes at `block`, set where the
// byte ends a plain stretch: bit k for block[k].  Sixteen bytes at a time
// where SSE2 is there (always on x86-64).
[[gnu::always_inline]] inline uint64_t EscapeMask(const unsigned char* block) {
  uint64_t mask = 0;
#if defined(__SSE2__)
#pragma GCC unroll 4
  for (unsigned shift = 0; shift < kEscapeMaskBytes; shift += 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + shift));
    mask |= static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(PlainStretchEnds(chunk)))) << shift;
  }
#else
  for (unsigned i = 0; i < kEscapeMaskBytes; ++i) mask |= static_cast<uint64_t>(EndsPlainStretch(block[i])) << i;
#endif
  return mask;
}

}  // namespace tepsil

#endif  // TEPSIL_CLIENT_JSON_ESCAPE_MASK_H_
