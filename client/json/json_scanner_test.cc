#include "client/json/json_scanner.h"

#include <gtest/gtest.h>

#include <string>

#include "client/json/value_skipper.h"

namespace tepsil {
namespace {

TEST(JsonScannerTest, WhiteSpaceIsExactlyFourBytes) {
  JsonScanner reader(" \t\r\n\f");
  reader.SkipWhiteSpace();
  EXPECT_EQ(reader.position(), 4u);
  JsonScanner vertical_tab("\v ");
  vertical_tab.SkipWhiteSpace();
  EXPECT_EQ(vertical_tab.position(), 0u);
}

TEST(JsonScannerTest, NextPositionStopsAtTheEnd) {
  JsonScanner reader("ab\n");
  EXPECT_EQ(reader.CurrentPosition(), (BodyPosition{1, 0}));
  EXPECT_EQ(reader.NextPosition(), (BodyPosition{1, 1}));
  reader.Advance(2);
  EXPECT_EQ(reader.NextPosition(), (BodyPosition{2, 0}));  // just past the line feed
  reader.Consume();
  EXPECT_EQ(reader.CurrentPosition(), (BodyPosition{2, 0}));
  EXPECT_EQ(reader.NextPosition(), (BodyPosition{2, 0}));
}

// A string without escapes is the stretch of the body itself, not a copy.
TEST(JsonScannerTest, PlainStringIsReadInPlace) {
  const std::string body = R"("plain text, long enough for several steps" tail)";
  JsonScanner reader(body);
  reader.Consume();
  JsonReadResult<std::string_view> content = reader.ReadString();
  ASSERT_TRUE(content.ok());
  EXPECT_EQ(content.value(), "plain text, long enough for several steps");
  EXPECT_EQ(content.value().data(), body.data() + 1);
  EXPECT_EQ(reader.position(), body.find(" tail"));
  EXPECT_TRUE(reader.scratch().empty());
}

// Escapes are decoded into the scratch stack, which is emptied by each
// reading and keeps its storage.
TEST(JsonScannerTest, EscapedStringsShareTheScratchStack) {
  const std::string body = R"("a\tb\u00e9c" "\"" "x")";
  JsonScanner reader(body);
  reader.Consume();
  JsonReadResult<std::string_view> first = reader.ReadString();
  ASSERT_TRUE(first.ok());
  EXPECT_EQ(first.value(), "a\tb\xC3\xA9" "c");
  EXPECT_EQ(first.value().data(), reader.scratch().view().data());
  EXPECT_EQ(reader.position(), 13u);

  reader.Advance(2);
  JsonReadResult<std::string_view> second = reader.ReadString();
  ASSERT_TRUE(second.ok());
  EXPECT_EQ(second.value(), "\"");
  EXPECT_EQ(reader.scratch().view(), "\"");

  reader.Advance(2);
  JsonReadResult<std::string_view> third = reader.ReadString();
  ASSERT_TRUE(third.ok());
  EXPECT_EQ(third.value(), "x");
  EXPECT_TRUE(reader.scratch().empty());
  EXPECT_TRUE(reader.AtEnd());
}

TEST(ScratchStackTest, PushPopAppendAndReuse) {
  ScratchStack stack;
  for (int i = 0; i < 1000; ++i) stack.Push(i % 2 ? '[' : '{');
  EXPECT_EQ(stack.size(), 1000u);
  EXPECT_EQ(stack.Pop(), '[');
  EXPECT_EQ(stack.Pop(), '{');
  const char* storage = stack.view().data();
  stack.Clear();
  stack.Append("abc");
  stack.Push('d');
  EXPECT_EQ(stack.view(), "abcd");
  EXPECT_EQ(stack.view().data(), storage);
}

// Far past the size at which the storage moves to a mapping of its own
// (2 MiB) and grows again there: every byte pushed or appended before a
// growth is still there to be popped or viewed after it.
TEST(ScratchStackTest, KeepsItsBytesAcrossGrowthIntoAMapping) {
  constexpr std::size_t kBytes = std::size_t{5} << 20;
  auto pattern = [](std::size_t i) { return static_cast<char>(i % 251 + 1); };

  ScratchStack stack;
  for (std::size_t i = 0; i < kBytes; ++i) stack.Push(pattern(i));
  ASSERT_EQ(stack.size(), kBytes);
  for (std::size_t i = kBytes; i-- > 0;) {
    char popped = stack.Pop();
    if (popped != pattern(i)) FAIL() << "byte " << i << " is " << int{popped};
  }
  EXPECT_TRUE(stack.empty());

  ScratchStack appended;
  std::string expected;
  for (std::size_t run = 1; expected.size() < kBytes; run = run * 3 % 4099 + 1) {
    std::string piece(run, pattern(expected.size()));
    appended.Append(piece);
    expected += piece;
  }
  EXPECT_TRUE(appended.view() == expected);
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
    JsonScanner reader(c.body);
    JsonReadResult<void> skipped = SkipValue(reader);
    if (c.body == "0123") {
      ASSERT_FALSE(skipped.ok());
      EXPECT_EQ(skipped.error().DisplayText(), "invalid number at line 1 column 2");
    } else {
      EXPECT_TRUE(skipped.ok()) << c.body;
    }
    EXPECT_EQ(reader.position(), c.end) << c.body;
  }
}

// Brackets left on the scratch stack by earlier use must not be taken for
// open ones: the skip ends at the "]" that closes its own "[".
TEST(SkipValueTest, StartsWithAnEmptiedStack) {
  JsonScanner reader("[]]]");
  reader.scratch().Append("[[");
  JsonReadResult<void> skipped = SkipValue(reader);
  EXPECT_TRUE(skipped.ok());
  EXPECT_EQ(reader.position(), 2u);
}

// The stack holds one byte per enclosing level, not more.
TEST(SkipValueTest, StackHoldsTheEnclosingBracketsOnly) {
  JsonScanner reader(R"([1,2,{"a":[true,null]}])");
  JsonReadResult<void> skipped = SkipValue(reader);
  EXPECT_TRUE(skipped.ok());
  EXPECT_TRUE(reader.scratch().empty());

  JsonScanner unclosed(R"([{"a":[{"b":)");
  JsonReadResult<void> failed = SkipValue(unclosed);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().DisplayText(), "EOF while parsing a value at line 1 column 12");
  EXPECT_EQ(unclosed.scratch().view(), "[{[");
}

}  // namespace
}  // namespace tepsil
