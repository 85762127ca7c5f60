#include "client/runtime/utf8.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iostream>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tepsil {
namespace {

// The definition, one character at a time: the length from the lead byte,
// continuation bytes, then the decoded value's range.
bool ReferenceIsValidUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length;
    uint32_t value;
    uint32_t lowest;
    if (lead < 0x80) {
      ++i;
      continue;
    } else if ((lead & 0xE0) == 0xC0) {
      length = 2, value = lead & 0x1Fu, lowest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3, value = lead & 0x0Fu, lowest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4, value = lead & 0x07u, lowest = 0x10000;
    } else {
      return false;
    }
    if (text.size() - i < length) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      value = value << 6 | (next & 0x3Fu);
    }
    if (value < lowest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

std::string CheckerName(Utf8Checker checker) {
  switch (checker) {
    case Utf8Checker::kScalar: return "scalar";
    case Utf8Checker::kAvx2: return "AVX2";
    case Utf8Checker::kAvx512: return "AVX-512";
  }
  return "?";
}

// Every checker this processor has; the others cannot be tested here, and
// the test says so.
std::vector<Utf8Checker> Checkers() {
  std::vector<Utf8Checker> checkers = AvailableUtf8Checkers();
  for (Utf8Checker wanted : {Utf8Checker::kAvx2, Utf8Checker::kAvx512}) {
    bool found = false;
    for (Utf8Checker checker : checkers) found = found || checker == wanted;
    if (!found) std::cout << "note: this processor has no " << CheckerName(wanted) << "; that checker is not tested\n";
  }
  return checkers;
}

// Each checker's answer and IsValidUtf8's against the reference's.
testing::AssertionResult AllAgree(std::string_view text) {
  const bool expected = ReferenceIsValidUtf8(text);
  if (IsValidUtf8(text) != expected) return testing::AssertionFailure() << "IsValidUtf8 says " << !expected;
  for (Utf8Checker checker : AvailableUtf8Checkers()) {
    if (IsValidUtf8With(checker, text) != expected)
      return testing::AssertionFailure() << "the " << CheckerName(checker) << " checker says " << !expected;
  }
  return testing::AssertionSuccess();
}

TEST(Utf8Test, ReferenceAgreesWithTheDefinition) {
  const std::pair<std::string_view, bool> cases[] = {
      {"", true},
      {"plain ASCII", true},
      {"\xc3\xa9t\xc3\xa9", true},
      {"0123456789abcdef\xff", false},
      {"\xc2\x80", true},                  // U+0080
      {"\xdf\xbf", true},                  // U+07FF
      {"\xe0\xa0\x80", true},              // U+0800
      {"\xed\x9f\xbf", true},              // U+D7FF
      {"\xee\x80\x80", true},              // U+E000
      {"\xef\xbf\xbf", true},              // U+FFFF
      {"\xef\xbb\xbf" "bom", true},
      {"\xf0\x90\x80\x80", true},          // U+10000
      {"\xf4\x8f\xbf\xbf", true},          // U+10FFFF
      {"\x80", false},                     // lone continuation byte
      {"\xc0\xaf", false},                 // overlong "/"
      {"\xc1\xbf", false},                 // overlong
      {"\xe0\x9f\xbf", false},             // overlong U+07FF
      {"\xed\xa0\x80", false},             // surrogate U+D800
      {"\xed\xbf\xbf", false},             // surrogate U+DFFF
      {"\xf0\x8f\xbf\xbf", false},         // overlong U+FFFF
      {"\xf4\x90\x80\x80", false},         // U+110000
      {"\xf5\x80\x80\x80", false},
      {"\xf8\x88\x80\x80\x80", false},     // five-byte form
      {"\xff", false},
      {"\xc3", false},                     // truncated at the end
      {"\xe2\x82", false},
      {"\xf0\x9f\x98", false},
      {"\xe2\x82x", false},                // bad continuation
      {"\xc3\xa9\xa9", false},             // one continuation too many
      {"ok \xc3\xa9 then \xff", false},
  };
  for (const auto& [bytes, valid] : cases) {
    EXPECT_EQ(ReferenceIsValidUtf8(bytes), valid) << testing::PrintToString(bytes);
    EXPECT_TRUE(AllAgree(bytes)) << testing::PrintToString(bytes);
  }
}

// Short pieces, valid and of every kind of fault, each put at every offset
// across several vector steps (the widest is 64 bytes), amid ASCII and
// amid multi-byte text (which takes the checkers off their ASCII road),
// with the text cut right after the piece and longer.
TEST(Utf8Test, EveryCheckerAgreesAtEveryOffset) {
  Checkers();
  const std::string_view pieces[] = {
      "\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x98\x80", "\xf4\x8f\xbf\xbf", "\xed\x9f\xbf", "\xee\x80\x80",
      "\x80", "\xbf\xbf", "\xc0\x80", "\xc1\xbf", "\xe0\x80\x80", "\xe0\x9f\xbf", "\xf0\x80\x80\x80",
      "\xf0\x8f\xbf\xbf", "\xed\xa0\x80", "\xed\xbf\xbf", "\xf4\x90\x80\x80", "\xf5\x80\x80\x80",
      "\xf8\x80\x80\x80\x80", "\xfe", "\xff", "\xc3", "\xe2\x82", "\xf0\x9f\x98", "\xc3\xa9\xa9",
      "\xe2\x82\xac\x80", "\xc3\x28", "\xe2\x28\xa1", "\xf0\x28\x8c\xbc", "\xf0\x90\x28\xbc",
  };
  const std::string_view fillers[] = {"a", "\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x98\x80"};
  for (std::string_view filler : fillers) {
    std::string background;
    while (background.size() < 200) background += filler;
    for (std::string_view piece : pieces) {
      // Offsets in whole fillers, so that the background stays valid.
      for (std::size_t at = 0; at <= 200; at += filler.size()) {
        std::string text = background.substr(0, at);
        text += piece;
        for (std::size_t tail : {std::size_t{0}, std::size_t{1}, std::size_t{3}, std::size_t{70}}) {
          std::string longer = text + background.substr(0, tail * filler.size());
          ASSERT_TRUE(AllAgree(longer)) << "filler " << testing::PrintToString(filler) << ", piece "
                                        << testing::PrintToString(piece) << " at " << at << ", " << tail
                                        << " fillers after";
        }
      }
    }
  }
}

// Every pair of bytes, alone and before one and two continuation bytes,
// right across a step boundary.
TEST(Utf8Test, EveryCheckerAgreesOnEveryPairOfBytes) {
  for (std::size_t before : {std::size_t{31}, std::size_t{62}, std::size_t{63}}) {
    const std::string prefix(before, 'x');
    for (int first = 0; first < 256; ++first) {
      for (int second = 0; second < 256; ++second) {
        std::string text = prefix;
        text += static_cast<char>(first);
        text += static_cast<char>(second);
        ASSERT_TRUE(AllAgree(text)) << "bytes " << first << ", " << second << " after " << before;
        ASSERT_TRUE(AllAgree(text + "\x80" + prefix))
            << "bytes " << first << ", " << second << " and a continuation after " << before;
        ASSERT_TRUE(AllAgree(text + "\x80\x80" + prefix))
            << "bytes " << first << ", " << second << " and two continuations after " << before;
      }
    }
  }
}

// Random text of every size up to a few vector steps, built from valid
// characters of each length, then spoiled at one place by a random byte.
TEST(Utf8Test, EveryCheckerAgreesOnRandomText) {
  std::mt19937 random(13);
  const std::string_view characters[] = {"a", " ", "\n", "\x7f", "\xc2\x80", "\xdf\xbf", "\xe0\xa0\x80",
                                         "\xed\x9f\xbf", "\xef\xbf\xbf", "\xf0\x90\x80\x80", "\xf4\x8f\xbf\xbf"};
  for (int round = 0; round < 20000; ++round) {
    const std::size_t size = random() % 300;
    std::string text;
    while (text.size() < size) text += characters[random() % std::size(characters)];
    ASSERT_TRUE(AllAgree(text)) << "valid text of " << text.size() << " bytes";
    if (text.empty()) continue;
    const std::size_t at = random() % text.size();
    text[at] = static_cast<char>(random());
    ASSERT_TRUE(AllAgree(text)) << "text of " << text.size() << " bytes, byte " << at << " made "
                                << static_cast<int>(static_cast<unsigned char>(text[at]));
  }
}

}  // namespace
}  // namespace tepsil
