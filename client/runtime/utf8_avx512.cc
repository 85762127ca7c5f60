// The UTF-8 check with AVX-512 (F and BW), 64 bytes at a time.  This file
// alone is compiled with them switched on, and is called only on
// processors that have them (see utf8.cc).
#include "client/runtime/utf8_by_isa.h"

#if defined(__x86_64__)
#include <immintrin.h>

#include "client/runtime/utf8_lookup.h"

namespace tepsil::utf8_lookup {
namespace {

struct Avx512 {
  using Vector = __m512i;
  static constexpr std::size_t kWidth = 64;

  static Vector Load(const unsigned char* p) { return _mm512_loadu_si512(p); }
  static Vector Splat(uint8_t byte) { return _mm512_set1_epi8(static_cast<char>(byte)); }
  static Vector Table(const uint8_t (&table)[16]) {
    // The masked forms, all lanes selected: the plain ones start from an
    // undefined vector, which GCC 12 warns about.
    return _mm512_maskz_broadcast_i32x4(0xFFFF, _mm_loadu_si128(reinterpret_cast<const __m128i*>(table)));
  }
  static Vector Lookup(Vector table, Vector halves) { return _mm512_shuffle_epi8(table, halves); }
  static Vector HighHalves(Vector v) { return _mm512_and_si512(_mm512_srli_epi16(v, 4), Splat(0x0F)); }
  template <int kBytes>
  static Vector Earlier(Vector v, Vector previous) {
    // Lanes [previous's last, v's first three], so that each 16-byte lane
    // of v can take its first bytes from the lane below it.
    const Vector below = _mm512_maskz_alignr_epi64(0xFF, v, previous, 6);
    return _mm512_alignr_epi8(v, below, 16 - kBytes);
  }
  static Vector And(Vector a, Vector b) { return _mm512_and_si512(a, b); }
  static Vector Or(Vector a, Vector b) { return _mm512_or_si512(a, b); }
  static Vector Xor(Vector a, Vector b) { return _mm512_xor_si512(a, b); }
  static Vector SaturatingSub(Vector a, Vector b) { return _mm512_subs_epu8(a, b); }
  static bool IsAscii(Vector v) { return _mm512_movepi8_mask(v) == 0; }
  static bool IsZero(Vector v) { return _mm512_test_epi8_mask(v, v) == 0; }
};

}  // namespace

bool IsValidUtf8Avx512(const unsigned char* bytes, std::size_t length) {
  return IsValidUtf8ByLookup<Avx512>(bytes, length);
}

}  // namespace tepsil::utf8_lookup

#endif  // defined(__x86_64__)
