// The inner loop of string reading and string skipping: the search for the
// end of a plain stretch of a JSON string.
#ifndef TEPSIL_CLIENT_JSON_STRING_SCAN_H_
#define TEPSIL_CLIENT_JSON_STRING_SCAN_H_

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

}  // namespace tepsil

#endif  // TEPSIL_CLIENT_JSON_STRING_SCAN_H_
