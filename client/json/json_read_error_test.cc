/*
 * Checks PositionInBody against hand-worked line and column pairs, and checks the display text of
 * fixed-kind and data errors. Columns count bytes, not characters, and only a line feed starts a
 * new line.
 */
#include "client/json/json_read_error.h"

#include <gtest/gtest.h>

#include <string>

namespace tepsil {
namespace {

TEST(PositionInBodyTest, LinesAndColumns) {
  struct Case {
    std::string body;
    std::size_t index;
    BodyPosition expected;
  };
  const Case cases[] = {
      {"", 0, {1, 0}},
      {"abc", 0, {1, 0}},
      {"abc", 3, {1, 3}},
      {"ab\ncd", 2, {1, 2}},  // on the line feed: still its line
      {"ab\ncd", 3, {2, 0}},  // just past it
      {"ab\ncd", 5, {2, 2}},
      {"\n\n\n", 3, {4, 0}},
      {"a\r\nb", 2, {1, 2}},  // a carriage return is an ordinary byte
      {"a\r\nb", 4, {2, 1}},
      {"\r\r", 2, {1, 2}},
      {"\xC3\xA9\xC3\xA9", 4, {1, 4}},  // bytes, not characters
      {"x\n\xE2\x82\xAC\ny\xF0\x9F\x98\x80", 10, {3, 4}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PositionInBody(c.body, c.index), c.expected) << "body: " << c.body << " index: " << c.index;
  }
}

// Data errors have no position until GivePosition, so their text() holds only the message and
// DisplayText adds the line and column.
TEST(JsonReadErrorTest, DisplayTextOfFixedKindsAndMessages) {
  EXPECT_EQ(JsonReadError(JsonReadErrorKind::kControlCharacterInString, {3, 0}).DisplayText(),
            "control character (\\u0000-\\u001F) found while parsing a string at line 3 column 0");
  EXPECT_EQ(JsonReadError(JsonReadErrorKind::kExpectedCommaOrBrace, {12, 345}).DisplayText(),
            "expected `,` or `}` at line 12 column 345");

  JsonReadError missing = MissingFieldError("code");
  EXPECT_FALSE(missing.has_position());
  missing.GivePosition({1, 2});
  EXPECT_EQ(missing.DisplayText(), "missing field `code` at line 1 column 2");

  EXPECT_EQ(InvalidLengthError(0, kExpectRecordWithOneElement).text(),
            "invalid length 0, expected struct TepsilResponse with 1 element");
  EXPECT_EQ(InvalidTypeError("sequence", kExpectString).text(), "invalid type: sequence, expected a string");
  EXPECT_EQ(DuplicateFieldError("code").text(), "duplicate field `code`");
}

// A position, once set, is never replaced: later GivePosition calls are ignored both for a
// fixed-kind error and for a data error after its first position.
TEST(JsonReadErrorTest, GivenPositionIsKept) {
  JsonReadError positioned(JsonReadErrorKind::kTrailingComma, {2, 7});
  positioned.GivePosition({9, 9});
  EXPECT_EQ(positioned.DisplayText(), "trailing comma at line 2 column 7");

  JsonReadError data = DuplicateFieldError("code");
  data.GivePosition({2, 0});
  data.GivePosition({5, 5});
  EXPECT_EQ(data.DisplayText(), "duplicate field `code` at line 2 column 0");
}

}  // namespace
}  // namespace tepsil
