// The UTF-8 check with AVX2, 32 bytes at a time.  This file alone is
// compiled with AVX2 switched on, and is called only on processors that
// have it (see utf8.cc).
#include "client/runtime/utf8_by_isa.h"

#if defined(__x86_64__)
#include <immintrin.h>

#include "client/runtime/utf8_lookup.h"

namespace tepsil::utf8_lookup {
namespace {

struct Avx2 {
  using Vector = __m256i;
  static constexpr std::size_t kWidth = 32;

  static Vector Load(const unsigned char* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
  static Vector Splat(uint8_t byte) { return _mm256_set1_epi8(static_cast<char>(byte)); }
  static Vector Table(const uint8_t (&table)[16]) {
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(table)));
  }
  static Vector Lookup(Vector table, Vector halves) { return _mm256_shuffle_epi8(table, halves); }
  static Vector HighHalves(Vector v) { return _mm256_and_si256(_mm256_srli_epi16(v, 4), Splat(0x0F)); }
  template <int kBytes>
  static Vector Earlier(Vector v, Vector previous) {
    // [previous's upper half, v's lower half], so that each 16-byte lane
    // of v can take its first bytes from the lane below it.
    const Vector below = _mm256_permute2x128_si256(previous, v, 0x21);
    return _mm256_alignr_epi8(v, below, 16 - kBytes);
  }
  static Vector And(Vector a, Vector b) { return _mm256_and_si256(a, b); }
  static Vector Or(Vector a, Vector b) { return _mm256_or_si256(a, b); }
  static Vector Xor(Vector a, Vector b) { return _mm256_xor_si256(a, b); }
  static Vector SaturatingSub(Vector a, Vector b) { return _mm256_subs_epu8(a, b); }
  static bool IsAscii(Vector v) { return _mm256_movemask_epi8(v) == 0; }
  static bool IsZero(Vector v) { return _mm256_testz_si256(v, v) != 0; }
};

}  // namespace

bool IsValidUtf8Avx2(const unsigned char* bytes, std::size_t length) {
  return IsValidUtf8ByLookup<Avx2>(bytes, length);
}

}  // namespace tepsil::utf8_lookup

#endif  // defined(__x86_64__)
