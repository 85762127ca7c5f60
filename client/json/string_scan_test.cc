#include "client/json/string_scan.h"

#include <gtest/gtest.h>

#include <string>

namespace tepsil {
namespace {

std::size_t NaiveEnd(std::string_view text, std::size_t from) {
  while (from < text.size() && !EndsPlainStretch(static_cast<unsigned char>(text[from]))) ++from;
  return from;
}

// Every stop byte at every place across the sixteen- and eight-byte steps,
// among bytes that are close to stops but are not (0x20, DEL, 0x80, 0xFF,
// '!', '#', '[', ']'), with a second stop behind the first.
TEST(FindEndOfPlainStretchTest, StopsExactlyAtTheFirstStopByte) {
  const std::string fillers = " \x7F\x80\xFF!#[]\x7E\x9C\xDC";
  const std::string stops = std::string("\"\\\x00\x01\x1F\n\t", 7);
  for (char filler : fillers) {
    for (std::size_t length = 0; length <= 40; ++length) {
      const std::string plain(length, filler);
      EXPECT_EQ(FindEndOfPlainStretch(plain, 0), length);
      for (std::size_t from = 0; from <= length; from += 3) {
        EXPECT_EQ(FindEndOfPlainStretch(plain, from), length);
      }
      for (std::size_t at = 0; at < length; ++at) {
        for (char stop : stops) {
          std::string text = plain;
          text[at] = stop;
          if (at + 2 < length) text[at + 2] = '"';
          for (std::size_t from = 0; from <= length; from += 5) {
            ASSERT_EQ(FindEndOfPlainStretch(text, from), NaiveEnd(text, from))
                << "filler " << int(filler) << " length " << length << " stop " << int(stop) << " at " << at
                << " from " << from;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace tepsil
