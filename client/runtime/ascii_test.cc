/*
 * Checks the locale-free ASCII helpers: HexDigitValue on digits, both cases of a-f and the bytes
 * just beside those ranges, and lower-casing that leaves non-ASCII bytes alone.
 */
#include "client/runtime/ascii.h"

#include <gtest/gtest.h>

namespace tepsil {
namespace {

TEST(AsciiTest, HexDigitValueTakesBothCasesAndNothingNearThem) {
  const struct {
    char c;
    int value;
  } cases[] = {
      {'0', 0},  {'9', 9},  {'a', 10}, {'f', 15}, {'A', 10}, {'F', 15}, {'/', -1}, {':', -1},
      {'`', -1}, {'g', -1}, {'@', -1}, {'G', -1}, {' ', -1}, {'\xc1', -1}, {'\xe6', -1},
  };
  for (const auto& test : cases) EXPECT_EQ(HexDigitValue(test.c), test.value) << test.c;
}

TEST(AsciiTest, LowerCasingTouchesOnlyAsciiCapitals) {
  // Only A-Z fold; the two-byte UTF-8 sequence is unchanged.
  EXPECT_EQ(AsciiLower(std::string_view("No_Proxy@[Z]\xc3\x89")), "no_proxy@[z]\xc3\x89");
  EXPECT_TRUE(StartsWithNoCase("LOCATION: /x", "location:"));
  EXPECT_TRUE(StartsWithNoCase("location:", "location:"));
  EXPECT_FALSE(StartsWithNoCase("locatio", "location:"));
  // The text differs from the prefix at its ninth byte.
  EXPECT_FALSE(StartsWithNoCase("Locations: /x", "location:"));
}

}  // namespace
}  // namespace tepsil
