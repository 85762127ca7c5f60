// The vector UTF-8 check, written once for any vector width.  Included only
// by the files that instantiate it for one instruction set each, which are
// compiled for that instruction set alone; so this header, like them, uses
// nothing but the vector type and plain integers (no library function that
// the linker could share with code built for every processor).
//
// How it works: a byte sequence is valid UTF-8 exactly when
//   - each pair of neighbouring bytes is allowed, which depends only on the
//     high and low half of the first byte and the high half of the second
//     (an ASCII byte before a continuation byte, a lead byte before a
//     non-continuation byte, E0 before 80..9F, ED before A0..BF, F0 before
//     80..8F, F4 before 90..BF, C0, C1 or F5..FF before anything);
//   - the bytes two after an E0..FF or three after an F0..FF are
//     continuation bytes, and no other continuation byte follows a
//     continuation byte;
//   - the text does not end inside a sequence.
// The first test is three table look-ups of sixteen entries, one per half
// byte, whose bits mark the faults each half allows; a fault is there when
// one bit survives in all three.  The second compares the pairs of
// continuation bytes found (one bit of the same tables) with the places
// that need one.
#ifndef TEPSIL_CLIENT_RUNTIME_UTF8_LOOKUP_H_
#define TEPSIL_CLIENT_RUNTIME_UTF8_LOOKUP_H_

#include <cstddef>
#include <cstdint>

namespace tepsil::utf8_lookup {

// The faults of a pair of bytes (first, second), one bit each.
inline constexpr uint8_t kTooShort = 1 << 0;     // a lead byte, then no continuation byte
inline constexpr uint8_t kTooLong = 1 << 1;      // an ASCII byte, then a continuation byte
inline constexpr uint8_t kOverlong3 = 1 << 2;    // E0, then 80..9F
inline constexpr uint8_t kTooLarge = 1 << 3;     // F4..FF, then 90..BF
inline constexpr uint8_t kSurrogate = 1 << 4;    // ED, then A0..BF
inline constexpr uint8_t kOverlong2 = 1 << 5;    // C0 or C1, then a continuation byte
inline constexpr uint8_t kLowSecond = 1 << 6;    // F0 (overlong) or F5..FF (too large), then 80..8F
inline constexpr uint8_t kTwoContinuations = 1 << 7;  // a continuation byte, then another

// The faults that the first byte's high half alone decides; its low half
// lets them all through.
inline constexpr uint8_t kHighHalfOnly = kTooShort | kTooLong | kTwoContinuations;

// By the first byte's high half.
inline constexpr uint8_t kFirstHigh[16] = {
    kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong,  // 0_ .. 7_
    kTwoContinuations, kTwoContinuations, kTwoContinuations, kTwoContinuations,      // 8_ .. B_
    kTooShort | kOverlong2,                                                            // C_
    kTooShort,                                                                         // D_
    kTooShort | kOverlong3 | kSurrogate,                                               // E_
    kTooShort | kTooLarge | kLowSecond,                                                // F_
};

// By the first byte's low half.
inline constexpr uint8_t kFirstLow[16] = {
    kHighHalfOnly | kOverlong3 | kOverlong2 | kLowSecond,  // _0: E0, C0, F0
    kHighHalfOnly | kOverlong2,                            // _1: C1
    kHighHalfOnly,
    kHighHalfOnly,
    kHighHalfOnly | kTooLarge,                             // _4: F4
    kHighHalfOnly | kTooLarge | kLowSecond,                // _5 .. _C: F5 .. FC
    kHighHalfOnly | kTooLarge | kLowSecond,
    kHighHalfOnly | kTooLarge | kLowSecond,
    kHighHalfOnly | kTooLarge | kLowSecond,
    kHighHalfOnly | kTooLarge | kLowSecond,
    kHighHalfOnly | kTooLarge | kLowSecond,
    kHighHalfOnly | kTooLarge | kLowSecond,
    kHighHalfOnly | kTooLarge | kLowSecond,
    kHighHalfOnly | kTooLarge | kLowSecond | kSurrogate,   // _D: ED, FD
    kHighHalfOnly | kTooLarge | kLowSecond,                // _E, _F: FE, FF
    kHighHalfOnly | kTooLarge | kLowSecond,
};

// By the second byte's high half.
inline constexpr uint8_t kSecondHigh[16] = {
    kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort,  // 0_ .. 7_
    kTooLong | kTwoContinuations | kOverlong2 | kOverlong3 | kLowSecond,                   // 8_
    kTooLong | kTwoContinuations | kOverlong2 | kOverlong3 | kTooLarge,                    // 9_
    kTooLong | kTwoContinuations | kOverlong2 | kSurrogate | kTooLarge,                    // A_
    kTooLong | kTwoContinuations | kOverlong2 | kSurrogate | kTooLarge,                    // B_
    kTooShort, kTooShort, kTooShort, kTooShort,                                            // C_ .. F_
};

// Checks `length` bytes at `bytes` with the vector operations of `Isa`:
//   Vector                      the vector type; Isa::kWidth bytes
//   Load(p)                     kWidth bytes from p, unaligned
//   Splat(byte)                 every lane byte
//   Table(t)                    the 16 bytes of t in every 16-byte lane
//   Lookup(table, halves)       each byte of halves (0..15) looked up
//   HighHalves(v)               each byte shifted right by four
//   Earlier<n>(v, previous)     v moved n bytes up, the first n bytes
//                               taken from the end of previous
//   And, Or, Xor, SaturatingSub the bytewise operations
//   IsAscii(v), IsZero(v)
// One function, loop and all: split into named steps, the same
// instructions came out with other registers and ran 2-5% slower on
// long text on the AVX2 path.
template <class Isa>
bool IsValidUtf8ByLookup(const unsigned char* bytes, std::size_t length) {
  using Vector = typename Isa::Vector;
  constexpr std::size_t kWidth = Isa::kWidth;
  const Vector first_high = Isa::Table(kFirstHigh);
  const Vector first_low = Isa::Table(kFirstLow);
  const Vector second_high = Isa::Table(kSecondHigh);
  const Vector low_half = Isa::Splat(0x0F);
  // A byte at least 0xE0 (0xF0) minus this, saturated, has its top bit set.
  const Vector third_byte_lead = Isa::Splat(0xE0 - 0x80);
  const Vector fourth_byte_lead = Isa::Splat(0xF0 - 0x80);
  const Vector top_bit = Isa::Splat(0x80);
  // What a vector's last three bytes may be at most without leaving a
  // sequence open: below C0, E0 and F0 from the last byte back.
  unsigned char open_limits[kWidth];
  for (std::size_t i = 0; i < kWidth; ++i) open_limits[i] = 0xFF;
  open_limits[kWidth - 3] = 0xF0 - 1;
  open_limits[kWidth - 2] = 0xE0 - 1;
  open_limits[kWidth - 1] = 0xC0 - 1;
  const Vector open_limit = Isa::Load(open_limits);

  Vector faults = Isa::Splat(0);
  Vector previous = Isa::Splat(0);
  Vector open_at_end = Isa::Splat(0);  // non-zero when `previous` ends inside a sequence

  auto check = [&](Vector input) {
    if (Isa::IsAscii(input)) {
      // Only a sequence left open before it can be wrong.
      faults = Isa::Or(faults, open_at_end);
      open_at_end = Isa::Splat(0);
    } else {
      const Vector before1 = Isa::template Earlier<1>(input, previous);
      const Vector pair_faults =
          Isa::And(Isa::And(Isa::Lookup(first_high, Isa::HighHalves(before1)),
                            Isa::Lookup(first_low, Isa::And(before1, low_half))),
                   Isa::Lookup(second_high, Isa::HighHalves(input)));
      const Vector needs_continuation =
          Isa::And(Isa::Or(Isa::SaturatingSub(Isa::template Earlier<2>(input, previous), third_byte_lead),
                           Isa::SaturatingSub(Isa::template Earlier<3>(input, previous), fourth_byte_lead)),
                   top_bit);
      faults = Isa::Or(faults, Isa::Xor(pair_faults, needs_continuation));
      open_at_end = Isa::SaturatingSub(input, open_limit);
    }
    previous = input;
  };

  std::size_t at = 0;
  for (; length - at >= kWidth; at += kWidth) check(Isa::Load(bytes + at));
  if (at < length) {
    // The last bytes, padded with blanks: a sequence cut short by the end
    // is then cut short by a blank.
    unsigned char last[kWidth];
    for (std::size_t i = 0; i < kWidth; ++i) last[i] = at + i < length ? bytes[at + i] : ' ';
    check(Isa::Load(last));
  }
  return Isa::IsZero(Isa::Or(faults, open_at_end));
}

}  // namespace tepsil::utf8_lookup

#endif  // TEPSIL_CLIENT_RUNTIME_UTF8_LOOKUP_H_
