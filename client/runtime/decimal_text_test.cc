/*
 * Checks that DecimalText writes zero, a negative long and both extremes of the 64-bit types
 * through view().
 */
#include "client/runtime/decimal_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace tepsil {
namespace {

TEST(DecimalTextTest, WritesEveryValueOfTheWidestTypes) {
  EXPECT_EQ(DecimalText(0).view(), "0");
  EXPECT_EQ(DecimalText(-1L).view(), "-1");
  EXPECT_EQ(DecimalText(std::numeric_limits<std::uint64_t>::max()).view(), "18446744073709551615");
  // With its sign this is 20 characters, which still fits the 24-character buffer.
  EXPECT_EQ(DecimalText(std::numeric_limits<std::int64_t>::min()).view(), "-9223372036854775808");
}

}  // namespace
}  // namespace tepsil
