#include "client/runtime/utf8.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "client/runtime/utf8_by_isa.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tepsil {
namespace {

// True when none of the eight bytes at `p` has its top bit set.
bool AllAscii8(const unsigned char* p) {
  uint64_t word;
  std::memcpy(&word, p, 8);
  return (word & 0x8080808080808080ULL) == 0;
}

// The same for the 64 bytes at `p`.
bool AllAscii64(const unsigned char* p) {
#if defined(__SSE2__)
  const auto* blocks = reinterpret_cast<const __m128i*>(p);
  const __m128i any = _mm_or_si128(_mm_or_si128(_mm_loadu_si128(blocks), _mm_loadu_si128(blocks + 1)),
                                   _mm_or_si128(_mm_loadu_si128(blocks + 2), _mm_loadu_si128(blocks + 3)));
  return _mm_movemask_epi8(any) == 0;
#else
  uint64_t any = 0;
  for (int i = 0; i < 64; i += 8) {
    uint64_t word;
    std::memcpy(&word, p + i, 8);
    any |= word;
  }
  return (any & 0x8080808080808080ULL) == 0;
#endif
}

// Byte by byte after any ASCII: for processors without AVX2.
bool IsValidUtf8Scalar(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const unsigned char* end = p + bytes.size();
  while (p < end) {
    // Most text is ASCII: after eight ASCII bytes, pass over 64 at a time
    // with one branch, then eight at a time up to the next byte from 0x80.
    // Text that is mostly multi-byte pays only the first test.
    if (end - p >= 8 && AllAscii8(p)) {
      p += 8;
      while (end - p >= 64 && AllAscii64(p)) p += 64;
      while (end - p >= 8 && AllAscii8(p)) p += 8;
    }
    if (p == end) break;
    unsigned char c = *p;
    if (c < 0x80) {
      ++p;
      continue;
    }
    size_t length;
    unsigned char low = 0x80, high = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
      length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      length = 3;
      if (c == 0xE0) low = 0xA0;
      if (c == 0xED) high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      length = 4;
      if (c == 0xF0) low = 0x90;
      if (c == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    if (static_cast<size_t>(end - p) < length) return false;
    if (p[1] < low || p[1] > high) return false;
    for (size_t i = 2; i < length; ++i)
      if (p[i] < 0x80 || p[i] > 0xBF) return false;
    p += length;
  }
  return true;
}

}  // namespace

std::vector<Utf8Checker> AvailableUtf8Checkers() {
  std::vector<Utf8Checker> checkers{Utf8Checker::kScalar};
#if defined(__x86_64__)
  if (__builtin_cpu_supports("avx2")) checkers.push_back(Utf8Checker::kAvx2);
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw")) checkers.push_back(Utf8Checker::kAvx512);
#endif
  return checkers;
}

bool IsValidUtf8With(Utf8Checker checker, std::string_view bytes) {
  [[maybe_unused]] const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  switch (checker) {
#if defined(__x86_64__)
    case Utf8Checker::kAvx512:
      return utf8_lookup::IsValidUtf8Avx512(data, bytes.size());
    case Utf8Checker::kAvx2:
      return utf8_lookup::IsValidUtf8Avx2(data, bytes.size());
#endif
    default:
      return IsValidUtf8Scalar(bytes);
  }
}

bool IsValidUtf8(std::string_view bytes) {
  // The widest checker this processor has, looked up once.
  static const Utf8Checker best = AvailableUtf8Checkers().back();
  return IsValidUtf8With(best, bytes);
}

}  // namespace tepsil
