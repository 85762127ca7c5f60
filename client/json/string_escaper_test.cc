/*
 * Tests EscapeOf on the two-character forms and on every control byte, then checks
 * AppendQuotedString against a reference that escapes one byte at a time. The comparison runs over
 * two alphabets, many text lengths and buffers of several capacities, some already part full, so
 * the room runs short at many different points in the text.
 */
#include "client/json/string_escaper.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "client/json/escape_mask.h"

namespace tepsil {
namespace {

TEST(EscapeOfTest, ShortFormWhereThereIsOneElseLowerCaseHex) {
  struct Case {
    unsigned char byte;
    std::string_view escape;
  };
  const Case cases[] = {
      {'"', "\\\""}, {'\\', "\\\\"}, {'\b', "\\b"},     {'\t', "\\t"},     {'\n', "\\n"},
      {'\f', "\\f"}, {'\r', "\\r"},  {0x00, "\\u0000"}, {0x0B, "\\u000b"}, {0x1F, "\\u001f"},
  };
  for (const Case& c : cases) EXPECT_EQ(EscapeOf(c.byte), c.escape) << "byte " << int(c.byte);
  // Every byte below 0x20 needs an escape, so each must come back as a backslash form of either
  // two or six characters.
  for (int byte = 0; byte < 0x20; ++byte) {
    const std::string_view escape = EscapeOf(static_cast<unsigned char>(byte));
    EXPECT_TRUE(escape.size() == 2 || escape.size() == 6) << "byte " << byte;
    EXPECT_EQ(escape.front(), '\\') << "byte " << byte;
  }
}

// The escaped form of `text`, byte by byte.
std::string EscapedOneByOne(std::string_view text) {
  std::string escaped;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // The reference escapes exactly the bytes EndsPlainStretch flags and copies every other byte
    // unchanged, without any of the block code under test.
    if (EndsPlainStretch(byte)) {
      escaped += EscapeOf(byte);
    } else {
      escaped += static_cast<char>(byte);
    }
  }
  return escaped;
}

// Texts of every length around the sixty-four-byte blocks, escape-heavy
// and plain, into buffers whose room runs short at many places: the bytes
// are those of escaping one byte at a time, after what the buffer held.
TEST(AppendQuotedStringTest, EscapesAsOneByteAtATimeWhereverTheRoomRunsShort) {
  const std::string_view alphabets[] = {"if (x == \"\") return \"\\n\";\n\t\x01", "plain words and blanks. "};
  for (std::string_view alphabet : alphabets) {
    // Steps of 7 from 0 to 700 give lengths on both sides of the 64-byte blocks, for example 63,
    // 70, 126 and 133.
    for (std::size_t length = 0; length <= 700; length += 7) {
      std::string text;
      for (std::size_t i = 0; i < length; ++i) text += alphabet[(i * 7) % alphabet.size()];
      for (std::size_t capacity : {std::size_t{1}, std::size_t{64}, std::size_t{500}, std::size_t{8192}}) {
        // Holding 0 bytes, 1 byte or half the capacity moves where the spare room ends relative to
        // the text's blocks.
        for (std::size_t held : {std::size_t{0}, std::size_t{1}, capacity / 2}) {
          ByteBuffer out(capacity);
          out.Append(std::string(held, '#'));
          AppendQuotedString(text, out);
          EXPECT_EQ(out.view(), std::string(held, '#') + "\"" + EscapedOneByOne(text) + "\"")
              << "length " << length << " capacity " << capacity << " held " << held;
        }
      }
    }
  }
}

TEST(AppendQuotedStringTest, QuotesAndEscapesAfterWhatTheBufferHolds) {
  ByteBuffer out(4);
  out.Append("x:");
  // The text mixes two-character escapes, a six-character one for 0x01, and bytes left as they
  // are: '/', DEL and UTF-8 bytes.
  AppendQuotedString("a\"b\\c\n\x01/\x7f\xc3\xa9", out);
  EXPECT_EQ(out.view(), "x:\"a\\\"b\\\\c\\n\\u0001/\x7f\xc3\xa9\"");
  // Empty text still writes both quotation marks.
  AppendQuotedString("", out);
  EXPECT_TRUE(out.view().ends_with("\"\""));
}

}  // namespace
}  // namespace tepsil
