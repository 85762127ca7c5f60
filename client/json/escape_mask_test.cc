#include "client/json/escape_mask.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tepsil {
namespace {

TEST(EndsPlainStretchTest, QuoteBackslashAndControlBytesOnly) {
  for (int byte = 0; byte < 256; ++byte) {
    const bool expected = byte == '"' || byte == '\\' || byte <= 0x1F;
    EXPECT_EQ(EndsPlainStretch(static_cast<unsigned char>(byte)), expected) << "byte " << byte;
  }
}

// Every byte value at every place of a block of bytes that need no escape
// but lie next to those that do (0x20, '!', '#', '[', ']', DEL, 0x80,
// 0xFF), with a quotation mark at a second place: exactly their bits.
TEST(EscapeMaskTest, OneBitPerByteThatNeedsAnEscape) {
  const unsigned char fillers[] = {0x20, '!', '#', '[', ']', 0x7F, 0x80, 0xFF};
  for (unsigned char filler : fillers) {
    for (int byte = 0; byte < 256; ++byte) {
      for (unsigned at = 0; at < 64; ++at) {
        unsigned char block[64];
        std::memset(block, filler, sizeof block);
        block[at] = static_cast<unsigned char>(byte);
        const unsigned quote_at = (at + 17) % 64;
        block[quote_at] = '"';
        uint64_t expected = uint64_t{1} << quote_at;
        if (at != quote_at && EndsPlainStretch(static_cast<unsigned char>(byte))) expected |= uint64_t{1} << at;
        ASSERT_EQ(EscapeMask(block), expected) << "filler " << int(filler) << " byte " << byte << " at " << at;
      }
    }
  }
}

// The lowest flagged byte of a word is exact, whatever the bytes above it
// (a borrow out of a stop may flag the byte above); a word without a stop
// flags nothing.
TEST(PlainStretchEndsInWordTest, LowestFlaggedByteIsTheFirstStop) {
  const unsigned char fillers[] = {0x20, '!', '#', '[', ']', 0x7F, 0x80, 0xFF};
  for (unsigned char filler : fillers) {
    unsigned char plain[8];
    std::memset(plain, filler, sizeof plain);
    uint64_t word;
    std::memcpy(&word, plain, 8);
    EXPECT_EQ(PlainStretchEndsInWord(word), 0u) << "filler " << int(filler);
    for (int byte = 0; byte < 256; ++byte) {
      for (unsigned at = 0; at < 8; ++at) {
        unsigned char bytes[8];
        std::memcpy(bytes, plain, 8);
        bytes[at] = static_cast<unsigned char>(byte);
        // Bytes just above the stop that a borrow could turn into one.
        if (at + 1 < 8) bytes[at + 1] = static_cast<unsigned char>(byte + 1);
        std::memcpy(&word, bytes, 8);
        const uint64_t flagged = PlainStretchEndsInWord(word);
        std::size_t first = 8;
        for (std::size_t i = 0; i < 8; ++i) {
          if (EndsPlainStretch(bytes[i])) {
            first = i;
            break;
          }
        }
        const std::size_t lowest = flagged == 0 ? 8 : static_cast<std::size_t>(__builtin_ctzll(flagged)) / 8;
        if constexpr (std::endian::native == std::endian::little) {
          ASSERT_EQ(lowest, first) << "filler " << int(filler) << " byte " << byte << " at " << at;
        }
        ASSERT_EQ(flagged != 0, first != 8) << "filler " << int(filler) << " byte " << byte << " at " << at;
      }
    }
  }
}

}  // namespace
}  // namespace tepsil
