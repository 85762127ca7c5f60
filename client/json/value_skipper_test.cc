#include "client/json/value_skipper.h"

#include <gtest/gtest.h>

#include <string>

#include "client/json/json_scanner.h"

namespace tepsil {
namespace {

// "ok at <read position>" on success, else the failure's whole text.
std::string SkipOutcome(const std::string& body) {
  JsonScanner scanner(body);
  scanner.Consume();  // the opening quotation mark
  JsonReadResult<void> skipped = SkipString(scanner);
  if (!skipped.ok()) return skipped.error().DisplayText();
  return "ok at " + std::to_string(scanner.position());
}

// `length` bytes of a string's content with a short escape every few
// bytes ("\n", "\\", "\"", "\/"), cut at a whole escape.
std::string ContentWithShortEscapes(std::size_t length) {
  const std::string unit = "abc\\ndef\\\\gh\\\"i\\/";
  std::string content;
  while (content.size() < length) content += unit;
  content.resize(length);
  // A cut through an escape leaves a lone backslash at the end (the run
  // of backslashes before it, if any, is even): make that byte plain.
  std::size_t run = 0;
  while (run < content.size() && content[content.size() - 1 - run] == '\\') ++run;
  if (run % 2 == 1) content.back() = 'z';
  return content;
}

// Long strings whose end or fault falls at every place around the scan's
// sixty-four-byte steps: the read position or the error's text and column
// (the byte count before the read position) must not depend on where the
// step boundaries lie.
TEST(SkipStringTest, EndsAndFaultsAfterLongContentWithEscapes) {
  struct Tail {
    std::string bytes;
    std::string outcome;   // with <at> for the column of the tail's first byte
    std::size_t offset;    // added to <at>
  };
  const Tail tails[] = {
      {"\"", "ok at", 1},
      {"\"\\x", "ok at", 1},
      {"\\u00e9\"", "ok at", 7},
      {"\\\\\\\"\"", "ok at", 5},
      {"\\x\"", "invalid escape at line 1 column", 2},
      {"\\\x01\"", "invalid escape at line 1 column", 2},
      {"\\u12G4\"", "invalid escape at line 1 column", 6},
      {"\x01\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column", 0},
      {"\\\\\x1F", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column", 2},
      {"", "EOF while parsing a string at line 1 column", 0},
      {"\\", "EOF while parsing a string at line 1 column", 1},
      {"\\\\\\", "EOF while parsing a string at line 1 column", 3},
      {"\\u12", "EOF while parsing a string at line 1 column", 4},
  };
  for (std::size_t length = 0; length <= 200; ++length) {
    const std::string content = ContentWithShortEscapes(length);
    for (const Tail& tail : tails) {
      const std::string body = "\"" + content + tail.bytes;
      const std::size_t at = 1 + content.size();
      EXPECT_EQ(SkipOutcome(body), tail.outcome + " " + std::to_string(at + tail.offset))
          << "content length " << length << " tail " << tail.bytes;
    }
  }
}

// The skipper stops just past the value and leaves the next byte alone.
TEST(SkipValueTest, ReadPositionEndsJustPastTheValue) {
  struct Case {
    std::string body;
    std::size_t end;
  };
  const Case cases[] = {
      {"1x", 1},          {"-0.5e+7,", 7},     {"truex", 4},      {"null]", 4},
      {R"("a\"b"c)", 6},  {"[1,[2]]]", 7},     {R"({"a":{}}})", 8}, {" \n 12 ", 5},
      {"0123", 1},  // "0" then a digit fails; see the tables for the message
  };
  for (const Case& c : cases) {
    JsonScanner scanner(c.body);
    JsonReadResult<void> skipped = SkipValue(scanner);
    if (c.body == "0123") {
      ASSERT_FALSE(skipped.ok());
      EXPECT_EQ(skipped.error().DisplayText(), "invalid number at line 1 column 2");
    } else {
      EXPECT_TRUE(skipped.ok()) << c.body;
    }
    EXPECT_EQ(scanner.position(), c.end) << c.body;
  }
}

// Brackets left on the scratch stack by earlier use must not be taken for
// open ones: the skip ends at the "]" that closes its own "[".
TEST(SkipValueTest, StartsWithAnEmptiedStack) {
  JsonScanner scanner("[]]]");
  scanner.scratch().Append("[[");
  JsonReadResult<void> skipped = SkipValue(scanner);
  EXPECT_TRUE(skipped.ok());
  EXPECT_EQ(scanner.position(), 2u);
}

// The stack holds one byte per enclosing level, not more.
TEST(SkipValueTest, StackHoldsTheEnclosingBracketsOnly) {
  JsonScanner scanner(R"([1,2,{"a":[true,null]}])");
  JsonReadResult<void> skipped = SkipValue(scanner);
  EXPECT_TRUE(skipped.ok());
  EXPECT_TRUE(scanner.scratch().empty());

  JsonScanner unclosed(R"([{"a":[{"b":)");
  JsonReadResult<void> failed = SkipValue(unclosed);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().DisplayText(), "EOF while parsing a value at line 1 column 12");
  EXPECT_EQ(unclosed.scratch().view(), "[{[");
}

}  // namespace
}  // namespace tepsil
