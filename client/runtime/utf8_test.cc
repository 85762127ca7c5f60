#include "client/runtime/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>

namespace tepsil {
namespace {

TEST(Utf8Test, ValidAndInvalid) {
  const std::pair<std::string, bool> cases[] = {
      {"", true},
      {"plain ascii text that is longer than eight bytes", true},
      {"\xc3\xa9t\xc3\xa9", true},
      {"\xf0\x9f\x98\x80", true},
      {"\xef\xbb\xbf" "bom", true},
      {"\xff", false},
      {"0123456789abcdef\xff", false},
      {"\xc0\xaf", false},          // overlong
      {"\xe0\x80\xaf", false},      // overlong
      {"\xed\xa0\x80", false},      // surrogate
      {"\xf4\x90\x80\x80", false},  // above U+10FFFF
      {"\xc3", false},              // cut short
      {"\x80", false},
  };
  for (const auto& [bytes, valid] : cases) EXPECT_EQ(IsValidUtf8(bytes), valid) << bytes;
}

// ASCII is passed over in blocks of 8 and 64 bytes: a byte from 0x80 must
// be seen at every offset within and across them.
TEST(Utf8Test, NonAsciiAtEveryOffset) {
  for (std::size_t offset = 0; offset <= 200; ++offset) {
    std::string text(200, 'a');
    EXPECT_FALSE(IsValidUtf8(std::string(text).insert(offset, "\xff"))) << "offset " << offset;
    EXPECT_FALSE(IsValidUtf8(std::string(text).insert(offset, "\xe2\x82"))) << "offset " << offset;
    EXPECT_TRUE(IsValidUtf8(std::string(text).insert(offset, "\xe2\x82\xac"))) << "offset " << offset;
  }
}

TEST(Utf8Test, BoundariesOfEachSequenceLength) {
  const std::pair<std::string_view, bool> cases[] = {
      {"", true},
      {"plain ASCII", true},
      {"\xc2\x80", true},                  // U+0080
      {"\xdf\xbf", true},                  // U+07FF
      {"\xe0\xa0\x80", true},              // U+0800
      {"\xed\x9f\xbf", true},              // U+D7FF
      {"\xee\x80\x80", true},              // U+E000
      {"\xef\xbf\xbf", true},              // U+FFFF
      {"\xf0\x90\x80\x80", true},          // U+10000
      {"\xf4\x8f\xbf\xbf", true},          // U+10FFFF
      {"\x80", false},                     // lone continuation byte
      {"\xc0\xaf", false},                 // overlong "/"
      {"\xc1\xbf", false},                 // overlong
      {"\xe0\x9f\xbf", false},             // overlong U+07FF
      {"\xed\xa0\x80", false},             // surrogate U+D800
      {"\xf0\x8f\xbf\xbf", false},         // overlong U+FFFF
      {"\xf4\x90\x80\x80", false},         // U+110000
      {"\xf5\x80\x80\x80", false},
      {"\xff", false},
      {"\xc3", false},                     // truncated at the end
      {"\xe2\x82", false},
      {"\xe2\x82x", false},                // bad continuation
      {"ok \xc3\xa9 then \xff", false},
  };
  for (const auto& [bytes, valid] : cases) EXPECT_EQ(IsValidUtf8(bytes), valid) << testing::PrintToString(bytes);
}

}  // namespace
}  // namespace tepsil
