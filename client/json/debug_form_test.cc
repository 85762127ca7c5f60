#include "client/json/debug_form.h"

#include <gtest/gtest.h>

#include <string>

#include "client/runtime/internal_failure.h"

namespace tepsil {
namespace {

TEST(DebugFormTest, EachKindOfCharacter) {
  struct Case {
    std::string text;
    std::string form;
  };
  const Case cases[] = {
      {"", R"("")"},
      {"abc", R"("abc")"},
      {"A\t", R"("A\t")"},
      {std::string(1, '\0'), R"("\0")"},
      {"\n\r", R"("\n\r")"},
      {"say \"hi\"", R"("say \"hi\"")"},
      {"C:\\dir", R"("C:\\dir")"},
      {"it's / ok ~", R"("it's / ok ~")"},
      // Other control characters: lower-case hex without leading zeros.
      {"\x01", R"("\u{1}")"},
      {"\x08\x0b\x0c", R"("\u{8}\u{b}\u{c}")"},
      {"\x1b[0m", R"("\u{1b}[0m")"},
      {"\x1f", R"("\u{1f}")"},
      {"\x7f", R"("\u{7f}")"},
      {"\xc2\x85", R"("\u{85}")"},              // U+0085, Cc
      {"caf\xc3\xa9", "\"caf\xc3\xa9\""},        // U+00E9 kept
      {"e\xcc\x81", R"("e\u{301}")"},            // U+0301 combining acute, Grapheme_Extend
      {"\xe0\xa4\x95\xe0\xa4\x83", "\"\xe0\xa4\x95\xe0\xa4\x83\""},  // U+0903 spacing mark kept
      {"\xcd\xb8", R"("\u{378}")"},             // U+0378 unassigned
      {"\xee\x80\x80", R"("\u{e000}")"},        // U+E000 private use
      {"\xf3\xb0\x80\x80", R"("\u{f0000}")"},   // U+F0000 private use, a ranged block
      {"\xc2\xa0", R"("\u{a0}")"},              // U+00A0 no-break space, Zs
      {"\xe3\x80\x80", R"("\u{3000}")"},        // U+3000 ideographic space, Zs
      {"\xc2\xad", R"("\u{ad}")"},              // U+00AD soft hyphen, Cf
      {"\xe2\x80\xa8\xe2\x80\xa9", R"("\u{2028}\u{2029}")"},  // Zl, Zp
      {"\xe2\x80\x8c", R"("\u{200c}")"},        // U+200C zero-width non-joiner: Cf and Grapheme_Extend
      {"\xef\xb8\x8f", R"("\u{fe0f}")"},        // U+FE0F variation selector, Grapheme_Extend
      {"\xf3\xa0\x84\x80", R"("\u{e0100}")"},   // U+E0100, Grapheme_Extend far up
      {"\xef\xbf\xbe", R"("\u{fffe}")"},        // U+FFFE noncharacter, unassigned
      {"\xf4\x8f\xbf\xbf", R"("\u{10ffff}")"},  // U+10FFFF
      {"\xe4\xb8\xad\xea\xb0\x80", "\"\xe4\xb8\xad\xea\xb0\x80\""},  // U+4E2D, U+AC00 in ranged blocks
      {"\xf0\xa0\x80\x80", "\"\xf0\xa0\x80\x80\""},  // U+20000, first of a ranged block
      {"\xf0\x9f\x98\x80", "\"\xf0\x9f\x98\x80\""},  // U+1F600 emoji kept
      {"\xf0\xaa\x9b\xa0", R"("\u{2a6e0}")"},   // U+2A6E0, just past a ranged block
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DebugForm(c.text), c.form) << "for " << c.form;
  }
}

TEST(DebugFormTest, AppendsAfterExistingText) {
  std::string out = "string ";
  AppendDebugForm("x\ny", out);
  EXPECT_EQ(out, R"(string "x\ny")");
}

TEST(DebugFormTest, TableEdges) {
  // Where ranges of the tables begin and end; surrogates cannot reach the
  // debugging form as UTF-8, so they are asked about directly.
  EXPECT_FALSE(IsPrintableCodePoint(0x7F));
  EXPECT_FALSE(IsPrintableCodePoint(0xA0));
  EXPECT_TRUE(IsPrintableCodePoint(0xA1));
  EXPECT_TRUE(IsPrintableCodePoint(0x4DBF));   // last of CJK extension A
  EXPECT_TRUE(IsPrintableCodePoint(0xD7A3));   // last Hangul syllable
  EXPECT_FALSE(IsPrintableCodePoint(0xD800));  // Cs
  EXPECT_FALSE(IsPrintableCodePoint(0xDFFF));
  EXPECT_FALSE(IsPrintableCodePoint(0xF8FF));  // Co
  EXPECT_TRUE(IsPrintableCodePoint(0xF900));
  EXPECT_FALSE(IsPrintableCodePoint(0xFFFF));
  EXPECT_FALSE(IsPrintableCodePoint(0x10FFFD));

  EXPECT_FALSE(IsGraphemeExtend(0x2FF));
  EXPECT_TRUE(IsGraphemeExtend(0x300));
  EXPECT_TRUE(IsGraphemeExtend(0x36F));
  EXPECT_FALSE(IsGraphemeExtend(0x370));
  EXPECT_TRUE(IsGraphemeExtend(0x20DD));   // Me, enclosing circle
  EXPECT_TRUE(IsGraphemeExtend(0xFF9E));   // Other_Grapheme_Extend
  EXPECT_FALSE(IsGraphemeExtend(0x903));   // Mc, not extending
  EXPECT_TRUE(IsGraphemeExtend(0xE01EF));
  EXPECT_FALSE(IsGraphemeExtend(0xE01F0));
}

TEST(DebugFormTest, InvalidUtf8IsAnInternalFailure) {
  const std::string invalid[] = {
      "\xff", "\x80", "a\xc3", "\xe2\x82", "\xc0\xaf", "\xe0\x80\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80",
      "\xc3\x28",
  };
  for (const std::string& text : invalid) {
    EXPECT_THROW(DebugForm(text), InternalFailure);
  }
}

}  // namespace
}  // namespace tepsil
