#include "client/json/decimal_double.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>

namespace tepsil {
namespace {

TEST(DecimalDoubleTest, PowersOfTenAreTheNearestDoubles) {
  for (std::size_t k = 0; k < kPowersOfTen.size(); ++k) {
    std::string written = "1e" + std::to_string(k);
    EXPECT_EQ(kPowersOfTen[k], std::strtod(written.c_str(), nullptr)) << written;
  }
}

TEST(DecimalDoubleTest, Values) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  struct Case {
    std::uint64_t significand;
    std::int32_t exponent;
    bool negative;
    double value;
  };
  const Case cases[] = {
      {15, -1, false, 1.5},
      {1, 2, false, 100.0},
      {1, 20, false, 1e20},
      {5, 0, true, -5.0},
      {1, -6, false, 0.000001},
      {kMax, 0, false, 18446744073709551616.0},
      {17976931348623157, 292, false, std::numeric_limits<double>::max()},
      {1, -400, false, 0.0},
      {1, -400, true, -0.0},
      {0, 400, false, 0.0},  // zero is not out of range however large the exponent
      {0, std::numeric_limits<std::int32_t>::max(), true, -0.0},
      {1, std::numeric_limits<std::int32_t>::min(), false, 0.0},
      // Below -308 the exponent is first brought into range, so this is
      // two roundings: 1 / 1e308, then / 1e12.
      {1, -320, false, 1.0 / 1e308 / 1e12},
      {5, -324, false, 5e-324},
      // One division of two rounded values, not a correctly rounded
      // conversion: the value as computed is one unit in the last place
      // below 1e-30.
      {1, -30, false, 9.9999999999999991e-31},
  };
  for (const Case& c : cases) {
    std::optional<double> value = DecimalToDouble(c.significand, c.exponent, c.negative);
    ASSERT_TRUE(value.has_value()) << c.significand << "e" << c.exponent;
    EXPECT_EQ(std::bit_cast<std::uint64_t>(*value), std::bit_cast<std::uint64_t>(c.value))
        << c.significand << "e" << c.exponent << " gave " << *value;
  }
}

TEST(DecimalDoubleTest, OutOfRange) {
  struct Case {
    std::uint64_t significand;
    std::int32_t exponent;
  };
  const Case cases[] = {
      {2, 308},  // a finite exponent whose product is infinite
      {17976931348623159, 292},
      {1, 309},  // above the table with a non-zero significand
      {1, 400},
      {1, std::numeric_limits<std::int32_t>::max()},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(DecimalToDouble(c.significand, c.exponent, false).has_value()) << c.significand << "e" << c.exponent;
    EXPECT_FALSE(DecimalToDouble(c.significand, c.exponent, true).has_value()) << c.significand << "e" << c.exponent;
  }
}

}  // namespace
}  // namespace tepsil
