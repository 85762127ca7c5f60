#include "client/json/string_escaper.h"

#include <gtest/gtest.h>

#include <string>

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
  for (int byte = 0; byte < 0x20; ++byte) {
    const std::string_view escape = EscapeOf(static_cast<unsigned char>(byte));
    EXPECT_TRUE(escape.size() == 2 || escape.size() == 6) << "byte " << byte;
    EXPECT_EQ(escape.front(), '\\') << "byte " << byte;
  }
}

// The escaped form of text[from, to), byte by byte.
std::string EscapedOneByOne(std::string_view text, std::size_t from, std::size_t to) {
  std::string escaped;
  for (std::size_t i = from; i < to; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (EndsPlainStretch(byte)) {
      escaped += EscapeOf(byte);
    } else {
      escaped += static_cast<char>(byte);
    }
  }
  return escaped;
}

// Texts of every length around the blocks, escape-heavy and plain, from
// several starting places, into buffers of ample and of short room: the
// escaper writes exactly the escaped bytes up to where it stops, stops
// only where the room is short, and never grows the buffer.
TEST(EscapeWhileRoomTest, WritesTheEscapedBytesUpToWhereItStops) {
  const std::string_view alphabets[] = {"if (x == \"\") return \"\\n\";\n\t\x01", "plain words and blanks. "};
  for (std::string_view alphabet : alphabets) {
    for (std::size_t length = 0; length <= 300; length += 7) {
      std::string text;
      for (std::size_t i = 0; i < length; ++i) text += alphabet[(i * 7) % alphabet.size()];
      for (std::size_t from : {std::size_t{0}, std::size_t{1}, length / 2}) {
        if (from > length) continue;
        for (std::size_t capacity : {std::size_t{64}, std::size_t{500}, std::size_t{8192}}) {
          ByteBuffer out(capacity);
          const std::size_t stop = EscapeWhileRoom(text, from, out);
          ASSERT_GE(stop, from);
          ASSERT_LE(stop, text.size());
          EXPECT_EQ(out.capacity(), capacity);
          EXPECT_EQ(out.view(), EscapedOneByOne(text, from, stop)) << "length " << length << " from " << from;
          // Six bytes of room for each byte of text always suffice.
          if (capacity >= 6 * (length - from) + 200) {
            EXPECT_EQ(stop, text.size()) << "length " << length;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace tepsil
