#include "client/json/shortest_double.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

namespace tepsil {
namespace {

TEST(ShortestDoubleTest, Layouts) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {1.5, "1.5"},
      {-1.5, "-1.5"},
      {1.0, "1.0"},
      {100.0, "100.0"},
      {123.456, "123.456"},
      {0.1, "0.1"},
      {0.3, "0.3"},
      {0.1 + 0.2, "0.30000000000000004"},
      {1e15, "1000000000000000.0"},
      {123456789012345.6, "123456789012345.6"},
      {9007199254740993.0, "9007199254740992.0"},  // below E = 16: still plain
      {1e16, "1e+16"},
      {1.5e16, "1.5e+16"},
      {1e20, "1e+20"},
      {18446744073709551616.0, "1.8446744073709552e+19"},
      {-9223372036854775809.0, "-9.223372036854776e+18"},
      {0.00001, "0.00001"},
      {0.000012345, "0.000012345"},
      {0.000001, "1e-6"},
      {0.0000015, "1.5e-6"},
      {1e100, "1e+100"},
      {1e-100, "1e-100"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
      {std::numeric_limits<double>::min(), "2.2250738585072014e-308"},
      {std::numeric_limits<double>::denorm_min(), "5e-324"},
      {-std::numeric_limits<double>::denorm_min(), "-5e-324"},
      {9223372036854775808.0, "9.223372036854776e+18"},
      {5e-324 * 3, "1.5e-323"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShortestDouble(c.value), c.text) << "for " << c.text;
  }
}

TEST(ShortestDoubleTest, AppendsAfterExistingText) {
  std::string out = "floating point `";
  AppendShortestDouble(-2.5e-7, out);
  EXPECT_EQ(out, "floating point `-2.5e-7");
}

// Reads `text` back; fails the test when it is not wholly a number.
double ReadBack(const std::string& text) {
  double value = 0;
  std::from_chars_result read = std::from_chars(text.data(), text.data() + text.size(), value);
  EXPECT_EQ(read.ec, std::errc()) << text;
  EXPECT_EQ(read.ptr, text.data() + text.size()) << text;
  return value;
}

// Checks that `text` is laid out as the exponent of `value` demands.
void ExpectLayoutFits(double value, const std::string& text) {
  int exponent = static_cast<int>(std::floor(std::log10(std::fabs(value))));
  bool scientific = text.find('e') != std::string::npos;
  // log10 can be one off right at a power of ten; only judge clear cases.
  if (exponent > -5 && exponent < 15) {
    EXPECT_FALSE(scientific) << text;
    EXPECT_NE(text.find('.'), std::string::npos) << text;
  }
  if (exponent < -6 || exponent > 16) {
    EXPECT_TRUE(scientific) << text;
  }
}

TEST(ShortestDoubleTest, RandomBitPatternsReadBackExactly) {
  std::mt19937_64 random(20261214);
  for (int i = 0; i < 200000; ++i) {
    double value = std::bit_cast<double>(random());
    if (!std::isfinite(value)) continue;
    std::string text = ShortestDouble(value);
    double back = ReadBack(text);
    ASSERT_EQ(std::bit_cast<std::uint64_t>(back), std::bit_cast<std::uint64_t>(value)) << text;
    if (value != 0) ExpectLayoutFits(value, text);
  }
}

TEST(ShortestDoubleTest, RandomPlainRangeValuesReadBackExactly) {
  // Bit patterns rarely land in the plain range; these do, with every
  // count of digits before and after the point.
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> mantissa(1.0, 10.0);
  std::uniform_int_distribution<int> exponent(-7, 17);
  for (int i = 0; i < 200000; ++i) {
    double value = mantissa(random) * std::pow(10.0, exponent(random));
    if (i % 2) value = -value;
    if (i % 3 == 0) value = std::round(value);  // whole numbers: the ".0" layout
    if (value == 0) continue;
    std::string text = ShortestDouble(value);
    ASSERT_EQ(ReadBack(text), value) << text;
    ExpectLayoutFits(value, text);
  }
}

}  // namespace
}  // namespace tepsil
