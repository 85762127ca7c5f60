#include "client/json/json_scanner.h"

#include <gtest/gtest.h>

#include <string>

namespace tepsil {
namespace {

TEST(JsonScannerTest, WhiteSpaceIsExactlyFourBytes) {
  JsonScanner scanner(" \t\r\n\f");
  scanner.SkipWhiteSpace();
  EXPECT_EQ(scanner.position(), 4u);
  JsonScanner vertical_tab("\v ");
  vertical_tab.SkipWhiteSpace();
  EXPECT_EQ(vertical_tab.position(), 0u);
}

TEST(JsonScannerTest, NextPositionStopsAtTheEnd) {
  JsonScanner scanner("ab\n");
  EXPECT_EQ(scanner.CurrentPosition(), (BodyPosition{1, 0}));
  EXPECT_EQ(scanner.NextPosition(), (BodyPosition{1, 1}));
  scanner.Advance(2);
  EXPECT_EQ(scanner.NextPosition(), (BodyPosition{2, 0}));  // just past the line feed
  scanner.Consume();
  EXPECT_EQ(scanner.CurrentPosition(), (BodyPosition{2, 0}));
  EXPECT_EQ(scanner.NextPosition(), (BodyPosition{2, 0}));
}

// A string without escapes is the stretch of the body itself, not a copy.
TEST(JsonScannerTest, PlainStringIsReadInPlace) {
  const std::string body = R"("plain text, long enough for several steps" tail)";
  JsonScanner scanner(body);
  scanner.Consume();
  JsonReadResult<std::string_view> content = scanner.ReadString();
  ASSERT_TRUE(content.ok());
  EXPECT_EQ(content.value(), "plain text, long enough for several steps");
  EXPECT_EQ(content.value().data(), body.data() + 1);
  EXPECT_EQ(scanner.position(), body.find(" tail"));
  EXPECT_TRUE(scanner.scratch().empty());
}

// Escapes are decoded into the scratch stack, which is emptied by each
// reading and keeps its storage.
TEST(JsonScannerTest, EscapedStringsShareTheScratchStack) {
  const std::string body = R"("a\tb\u00e9c" "\"" "x")";
  JsonScanner scanner(body);
  scanner.Consume();
  JsonReadResult<std::string_view> first = scanner.ReadString();
  ASSERT_TRUE(first.ok());
  EXPECT_EQ(first.value(), "a\tb\xC3\xA9" "c");
  EXPECT_EQ(first.value().data(), scanner.scratch().view().data());
  EXPECT_EQ(scanner.position(), 13u);

  scanner.Advance(2);
  JsonReadResult<std::string_view> second = scanner.ReadString();
  ASSERT_TRUE(second.ok());
  EXPECT_EQ(second.value(), "\"");
  EXPECT_EQ(scanner.scratch().view(), "\"");

  scanner.Advance(2);
  JsonReadResult<std::string_view> third = scanner.ReadString();
  ASSERT_TRUE(third.ok());
  EXPECT_EQ(third.value(), "x");
  EXPECT_TRUE(scanner.scratch().empty());
  EXPECT_TRUE(scanner.AtEnd());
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

// A number split at its parts, or the error that ends it; a number cut
// short by the end of the body fails with the kind the caller chose.
TEST(JsonScannerTest, ReadNumberSplitsPartsAndReportsTheChosenEndError) {
  struct Case {
    std::string body;
    JsonReadErrorKind at_end;
    std::string outcome;  // "integer|fraction|exponent|sign at <end>" or the error
  };
  const JsonReadErrorKind kEof = JsonReadErrorKind::kEofInValue;
  const JsonReadErrorKind kInvalid = JsonReadErrorKind::kInvalidNumber;
  const Case cases[] = {
      {"0,", kEof, "0|||+ at 1"},
      {"123.450e-07]", kEof, "123|450|07|- at 11"},
      {"9E+1", kEof, "9||1|+ at 4"},
      {"1.5x", kEof, "1|5||+ at 3"},
      {"", kEof, "EOF while parsing a value at line 1 column 0"},
      {"", kInvalid, "invalid number at line 1 column 0"},
      {"1.", kEof, "EOF while parsing a value at line 1 column 2"},
      {"1.", kInvalid, "invalid number at line 1 column 2"},
      {"1e-", kEof, "EOF while parsing a value at line 1 column 3"},
      {"1e-", kInvalid, "invalid number at line 1 column 3"},
      {"1.e5", kEof, "invalid number at line 1 column 3"},
      {"1ex", kEof, "invalid number at line 1 column 3"},
      {"01", kEof, "invalid number at line 1 column 2"},
      {"x", kEof, "invalid number at line 1 column 1"},
  };
  for (const Case& c : cases) {
    JsonScanner scanner(c.body);
    NumberText number;
    JsonReadResult<void> read = scanner.ReadNumber(c.at_end, number);
    std::string outcome;
    if (read.ok()) {
      outcome = std::string(number.integer) + "|" + std::string(number.fraction) + "|" +
                std::string(number.exponent) + "|" + (number.exponent_negative ? "-" : "+") + " at " +
                std::to_string(scanner.position());
    } else {
      outcome = read.error().DisplayText();
    }
    EXPECT_EQ(outcome, c.outcome) << c.body;
  }
}

}  // namespace
}  // namespace tepsil
