#include "client/runtime/byte_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

namespace tepsil {
namespace {

// Appends a recognisable pattern of `count` bytes starting at `offset`.
void AppendPattern(ByteBuffer& buffer, std::size_t offset, std::size_t count) {
  std::string chunk(count, '\0');
  for (std::size_t i = 0; i < count; ++i) chunk[i] = static_cast<char>((offset + i) * 131 % 251);
  buffer.Append(chunk);
}

bool HoldsPattern(const ByteBuffer& buffer) {
  for (std::size_t i = 0; i < buffer.size(); ++i)
    if (buffer.data()[i] != static_cast<char>(i * 131 % 251)) return false;
  return true;
}

TEST(ByteBufferTest, GrowsToTwiceOrWhatIsNeeded) {
  ByteBuffer buffer(128);
  EXPECT_EQ(buffer.capacity(), 128u);
  AppendPattern(buffer, 0, 100);
  AppendPattern(buffer, 100, 50);  // 150 > 128: doubled
  EXPECT_EQ(buffer.capacity(), 256u);
  AppendPattern(buffer, 150, 1000);  // 1150 > 512: what is needed
  EXPECT_EQ(buffer.capacity(), 1150u);
  EXPECT_TRUE(HoldsPattern(buffer));
}

// Small, then past the size at which the bytes move to a mapping of their
// own, then growing that mapping: no byte is lost on the way, and the
// capacity follows the same rule throughout.
TEST(ByteBufferTest, KeepsItsBytesAcrossEveryKindOfGrowth) {
  ByteBuffer buffer(128);
  std::size_t expected_capacity = 128;
  std::size_t written = 0;
  for (std::size_t step : {100u, 5000u, 70000u, 1u << 20, 3u << 20, 1u, 9u << 20, 17u}) {
    if (written + step > expected_capacity) expected_capacity = std::max(expected_capacity * 2, written + step);
    AppendPattern(buffer, written, step);
    written += step;
    ASSERT_EQ(buffer.size(), written);
    ASSERT_EQ(buffer.capacity(), expected_capacity);
    ASSERT_TRUE(HoldsPattern(buffer)) << "after " << written << " bytes";
  }
  // Writing in place into the spare room.
  ASSERT_TRUE(buffer.TryReserveMore(4096));
  for (std::size_t i = 0; i < 4096; ++i) buffer.spare()[i] = static_cast<char>((written + i) * 131 % 251);
  buffer.Commit(4096);
  EXPECT_TRUE(HoldsPattern(buffer));
}

TEST(ByteBufferTest, MovesAndClears) {
  ByteBuffer large;
  AppendPattern(large, 0, 5u << 20);
  ByteBuffer small(16);
  AppendPattern(small, 0, 10);

  ByteBuffer moved(std::move(large));
  EXPECT_TRUE(large.empty());
  EXPECT_EQ(moved.size(), 5u << 20);
  EXPECT_TRUE(HoldsPattern(moved));

  moved = std::move(small);  // releases the large bytes
  EXPECT_EQ(moved.size(), 10u);
  EXPECT_TRUE(HoldsPattern(moved));

  std::size_t capacity = moved.capacity();
  moved.Clear();
  EXPECT_TRUE(moved.empty());
  EXPECT_EQ(moved.capacity(), capacity);
}

TEST(ByteBufferTest, AnImpossibleReservationIsRefused) {
  ByteBuffer buffer(8);
  buffer.Append("abc");
  EXPECT_FALSE(buffer.TryReserveMore(SIZE_MAX - 1));
  EXPECT_FALSE(buffer.TryReserveMore(std::size_t{1} << 62));
  EXPECT_EQ(buffer.view(), "abc");
}

}  // namespace
}  // namespace tepsil
