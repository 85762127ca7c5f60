#include "client/json/string_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace tepsil {
namespace {

std::size_t NaiveEnd(std::string_view text, std::size_t from) {
  while (from < text.size() && !EndsPlainStretch(static_cast<unsigned char>(text[from]))) ++from;
  return from;
}

// One byte at a time: the plain-stretch end, passing whole short escapes.
std::size_t NaiveShortEscapedEnd(std::string_view text, std::size_t from) {
  for (;;) {
    from = NaiveEnd(text, from);
    if (from + 1 >= text.size() || text[from] != '\\' ||
        !IsShortEscapeLetter(static_cast<unsigned char>(text[from + 1]))) {
      return from;
    }
    from += 2;
  }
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

TEST(IsShortEscapeLetterTest, AcceptsExactlyTheEightLetters) {
  for (int byte = 0; byte < 256; ++byte) {
    const bool expected = std::string_view("\"\\/bfnrt").find(static_cast<char>(byte)) != std::string_view::npos;
    EXPECT_EQ(IsShortEscapeLetter(static_cast<unsigned char>(byte)), expected) << "byte " << byte;
  }
}

// Each scan this processor can run, with its name.
struct ShortEscapedScan {
  const char* name;
  std::size_t (*find)(std::string_view, std::size_t);
};

std::vector<ShortEscapedScan> ShortEscapedScans() {
  std::vector<ShortEscapedScan> scans = {{"dispatched", FindEndOfShortEscapedStretch},
                                         {"sse2", FindEndOfShortEscapedStretchSse2}};
#if defined(TEPSIL_STRING_SCAN_AVX2)
  if (__builtin_cpu_supports("avx2")) scans.push_back({"avx2", FindEndOfShortEscapedStretchAvx2});
#endif
  return scans;
}

// An escape of each kind (short, 'u', invalid, a run of backslashes) at
// every place around the sixty-four-byte steps, so that its backslash and
// letter fall in one step or in two, or the backslash is the last byte.
TEST(FindEndOfShortEscapedStretchTest, PassesWholeShortEscapesAcrossSteps) {
  const std::string escapes[] = {"\\n", "\\\"", "\\\\", "\\/", "\\t", "\\u", "\\x", "\\\x01",
                                 "\\\\\\\\\\", "\\\\\\u", "\""};
  const std::vector<ShortEscapedScan> scans = ShortEscapedScans();
  for (std::size_t length : {std::size_t{63}, std::size_t{64}, std::size_t{65}, std::size_t{66}, std::size_t{130}}) {
    for (const std::string& escape : escapes) {
      for (std::size_t at = 0; at < length; ++at) {
        std::string text(length, 'a');
        text.replace(at, std::min(escape.size(), length - at), escape, 0, length - at);
        for (std::size_t from : {std::size_t{0}, std::size_t{1}, at}) {
          for (const ShortEscapedScan& scan : scans) {
            ASSERT_EQ(scan.find(text, from), NaiveShortEscapedEnd(text, from))
                << scan.name << " length " << length << " escape " << escape << " at " << at << " from " << from;
          }
        }
      }
    }
  }
}

// Random texts thick with stops and escapes, from every start.
TEST(FindEndOfShortEscapedStretchTest, AgreesWithByteAtATimeOnRandomTexts) {
  const std::string alphabet = std::string("aaaaaaaa\\\\\\nnu\"/tx\x7F\xFF\x1F\x00", 22);
  const std::vector<ShortEscapedScan> scans = ShortEscapedScans();
  std::mt19937 random(12345);
  for (int round = 0; round < 2000; ++round) {
    std::string text(random() % 200, ' ');
    for (char& byte : text) byte = alphabet[random() % alphabet.size()];
    for (std::size_t from = 0; from <= text.size(); ++from) {
      for (const ShortEscapedScan& scan : scans) {
        ASSERT_EQ(scan.find(text, from), NaiveShortEscapedEnd(text, from))
            << scan.name << " round " << round << " from " << from;
      }
    }
  }
}

}  // namespace
}  // namespace tepsil
