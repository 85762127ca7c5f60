// The inner loop of string reading and string skipping: the search for the
// end of a plain stretch of a JSON string.
#ifndef TEPSIL_CLIENT_JSON_STRING_SCAN_H_
#define TEPSIL_CLIENT_JSON_STRING_SCAN_H_

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "client/json/escape_mask.h"

#if defined(__x86_64__)
#include <immintrin.h>
// Wider scans are chosen while running, where the processor has AVX2.
#define TEPSIL_STRING_SCAN_AVX2 1
#endif

namespace tepsil {

// The index of the first byte at or after `from` that ends a plain stretch,
// or text.size() when there is none.  Every other byte (DEL and 0x80 to 0xFF
// included) is passed without a test of its own.  Sixteen bytes at a time
// where SSE2 is there (always on x86-64), then eight, then one.
inline std::size_t FindEndOfPlainStretch(std::string_view text, std::size_t from) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t length = text.size();
  std::size_t i = from;
#if defined(__SSE2__)
  while (length - i >= 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(PlainStretchEnds(chunk)));
    if (mask != 0) return i + static_cast<std::size_t>(__builtin_ctz(mask));
    i += 16;
  }
#endif
  // The first stop is the lowest flagged byte of a word only in little-endian order.
  while (std::endian::native == std::endian::little && length - i >= 8) {
    uint64_t word;
    std::memcpy(&word, bytes + i, 8);
    const uint64_t stop = PlainStretchEndsInWord(word);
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

namespace string_scan_detail {

// Bit k of `backslashes` is set where byte k of a sixty-four-byte step is
// a '\', of `others` where it is a '"' or a control byte, and of
// `short_letters` where it is an IsShortEscapeLetter byte other than '\'
// (a letter after a run of backslashes is never one).
struct StepMasks {
  uint64_t backslashes;
  uint64_t others;
  uint64_t short_letters;
};

// Ends a search through a sixty-four-byte step from the mask of its bytes
// that end a plain stretch, stop by stop in order: true with `*result` on
// the step's stop (see FindEndOfShortEscapedStretch) when it holds one,
// else false with `*result` where the next step starts.  The step must
// start on a byte that is not an escape's letter, and text.size() -
// step_start must be at least 64.
[[gnu::always_inline]] inline bool FinishStepByStops(std::string_view text, std::size_t step_start, uint64_t stops,
                                                     std::size_t* result) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t next = step_start + 64;
  while (stops != 0) {
    const unsigned offset = static_cast<unsigned>(__builtin_ctzll(stops));
    const std::size_t at = step_start + offset;
    if (bytes[at] != '\\' || at + 1 == text.size() || !IsShortEscapeLetter(bytes[at + 1])) {
      *result = at;
      return true;
    }
    // The letter may itself be a stop ('"' or '\'); at the step's last
    // bit it is the next step's first byte, which is then not scanned.
    stops &= ~(uint64_t{3} << offset);
    if (offset == 63) next = at + 2;
  }
  *result = next;
  return false;
}

// The same from a step's masks, without a branch per escape where the
// step holds nothing but plain bytes and short escapes.
[[gnu::always_inline]] inline bool FinishStep(std::string_view text, std::size_t step_start, StepMasks masks,
                                              std::size_t* result) {
  constexpr uint64_t kEvenBits = 0x5555555555555555ULL;
  constexpr uint64_t kOddBits = ~kEvenBits;
  const uint64_t backslashes = masks.backslashes;
  // Long strings without escapes pass here; the branch costs text with
  // escapes little, as it seldom has a whole step without one.
  if ((backslashes | masks.others) == 0) {
    *result = step_start + 64;
    return false;
  }
  // Without a branch per escape, since escapes come at no steady rhythm:
  // in a run of backslashes the second of each pair is a letter, and the
  // byte after a run of odd length is one.  Adding a run's first bit
  // carries out of the run to the byte after it, on an odd bit for an odd
  // run from an even bit and on an even bit for one from an odd bit.  A
  // run that reaches the step's last byte would carry out of the word, so
  // that step is searched stop by stop.
  const uint64_t run_starts = backslashes & ~(backslashes << 1);
  const uint64_t after_even_runs = (backslashes + (run_starts & kEvenBits)) & ~backslashes;
  const uint64_t after_odd_runs = (backslashes + (run_starts & kOddBits)) & ~backslashes;
  const uint64_t letters = (after_even_runs & kOddBits) | (after_odd_runs & kEvenBits);
  // A '"' or control byte that is no letter, or a letter that begins no
  // short escape, has the step searched stop by stop.
  if (((masks.others & ~letters) | (letters & ~masks.short_letters) | (backslashes >> 63)) == 0) {
    *result = step_start + 64;
    return false;
  }
  return FinishStepByStops(text, step_start, backslashes | masks.others, result);
}

// The search after the last whole step, a byte or word at a time.
inline std::size_t FinishByBytes(std::string_view text, std::size_t i) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  for (;;) {
    i = FindEndOfPlainStretch(text, i);
    if (i == text.size() || bytes[i] != '\\' || i + 1 == text.size() || !IsShortEscapeLetter(bytes[i + 1])) return i;
    i += 2;
  }
}

#if defined(TEPSIL_STRING_SCAN_AVX2)
// The masks of a step.  `backslashes | others` is the step's EscapeMask
// (escape_mask.h), computed here thirty-two bytes at a time and with the
// backslashes kept apart, which the branch-free pass over short escapes
// needs; so this one test is not taken from there.
[[gnu::target("avx2"), gnu::always_inline]] inline StepMasks ScanStepAvx2(const unsigned char* step) {
  const __m256i quote = _mm256_set1_epi8('"');
  const __m256i backslash = _mm256_set1_epi8('\\');
  const __m256i highest_control = _mm256_set1_epi8(0x1F);
  // The short letters other than '\' by their two halves: bit 0 for the
  // letters 0x2_ ('"' 0x22, '/' 0x2F), bit 1 for 0x6_ ('b' 0x62, 'f' 0x66,
  // 'n' 0x6E), bit 2 for 0x7_ ('r' 0x72, 't' 0x74); a byte is one when
  // the bits for its low and its high half meet.
  const __m256i by_low_half = _mm256_setr_epi8(0, 0, 7, 0, 4, 0, 2, 0, 0, 0, 0, 0, 0, 0, 2, 1,
                                               0, 0, 7, 0, 4, 0, 2, 0, 0, 0, 0, 0, 0, 0, 2, 1);
  const __m256i by_high_half = _mm256_setr_epi8(0, 0, 1, 0, 0, 0, 2, 4, 0, 0, 0, 0, 0, 0, 0, 0,
                                                0, 0, 1, 0, 0, 0, 2, 4, 0, 0, 0, 0, 0, 0, 0, 0);
  const __m256i low_half = _mm256_set1_epi8(0x0F);
  StepMasks masks{0, 0, 0};
#pragma GCC unroll 4
  for (unsigned shift = 0; shift < 64; shift += 32) {
    __m256i chunk = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(step + shift));
    __m256i control = _mm256_cmpeq_epi8(_mm256_min_epu8(chunk, highest_control), chunk);
    __m256i other = _mm256_or_si256(_mm256_cmpeq_epi8(chunk, quote), control);
    __m256i low_bits = _mm256_shuffle_epi8(by_low_half, _mm256_and_si256(chunk, low_half));
    __m256i high_bits = _mm256_shuffle_epi8(by_high_half, _mm256_and_si256(_mm256_srli_epi16(chunk, 4), low_half));
    __m256i not_short_letter = _mm256_cmpeq_epi8(_mm256_and_si256(low_bits, high_bits), _mm256_setzero_si256());
    masks.backslashes |=
        static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(chunk, backslash))))
        << shift;
    masks.others |= static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(other))) << shift;
    masks.short_letters |=
        static_cast<uint64_t>(static_cast<uint32_t>(~_mm256_movemask_epi8(not_short_letter))) << shift;
  }
  return masks;
}
#endif

}  // namespace string_scan_detail

// The index of the first byte at or after `from` that ends a plain stretch
// and does not begin a whole short escape (a '\' and an IsShortEscapeLetter
// byte), or text.size() when there is none; short escapes are passed two
// bytes at a time.  So the result is on a '"', a control byte, or a '\'
// that begins a 'u' escape or an invalid one, or is the last byte.  For
// a caller that checks a string without decoding it: the common escapes
// are passed inside the sixty-four-byte step instead of ending it.  This
// one scans sixteen bytes at a time where SSE2 is there.  Finding the
// short escapes without a branch each takes more work than SSE2 saves
// (there is no byte shuffle to test letters with), so this search goes
// stop by stop.
inline std::size_t FindEndOfShortEscapedStretchSse2(std::string_view text, std::size_t from) {
  std::size_t i = from;
#if defined(__SSE2__)
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  while (text.size() - i >= 64) {
    if (string_scan_detail::FinishStepByStops(text, i, EscapeMask(bytes + i), &i)) return i;
  }
#endif
  return string_scan_detail::FinishByBytes(text, i);
}

#if defined(TEPSIL_STRING_SCAN_AVX2)
// The same, thirty-two bytes at a time; only where the processor has AVX2
// (__builtin_cpu_supports("avx2")).
[[gnu::target("avx2")]] inline std::size_t FindEndOfShortEscapedStretchAvx2(std::string_view text,
                                                                            std::size_t from) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t i = from;
  while (text.size() - i >= 64) {
    if (string_scan_detail::FinishStep(text, i, string_scan_detail::ScanStepAvx2(bytes + i), &i)) return i;
  }
  return string_scan_detail::FinishByBytes(text, i);
}
#endif

// The same, by the widest scan this processor has.
inline std::size_t FindEndOfShortEscapedStretch(std::string_view text, std::size_t from) {
#if defined(TEPSIL_STRING_SCAN_AVX2)
  if (__builtin_cpu_supports("avx2")) return FindEndOfShortEscapedStretchAvx2(text, from);
#endif
  return FindEndOfShortEscapedStretchSse2(text, from);
}

}  // namespace tepsil

#endif  // TEPSIL_CLIENT_JSON_STRING_SCAN_H_
