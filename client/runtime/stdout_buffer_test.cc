#include "client/runtime/stdout_buffer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

namespace tepsil {
namespace {

// A stand-in for write(2): records each request and takes at most
// `take_at_most` bytes of each; a scripted failure replaces a request.
struct FakeSystem {
  std::vector<std::string> requests;
  std::size_t take_at_most = SIZE_MAX;
  std::vector<int> failures;  // for the next requests: 0 ok, -1 takes nothing, else errno
};
FakeSystem* fake = nullptr;

ssize_t FakeWrite(int, const void* data, std::size_t size) {
  std::string bytes(static_cast<const char*>(data), size);
  fake->requests.push_back(bytes);
  if (!fake->failures.empty()) {
    int failure = fake->failures.front();
    fake->failures.erase(fake->failures.begin());
    if (failure == -1) return 0;
    if (failure != 0) {
      errno = failure;
      return -1;
    }
  }
  return static_cast<ssize_t>(std::min(size, fake->take_at_most));
}

class LineWriterTest : public ::testing::Test {
 protected:
  void SetUp() override { fake = &system; }
  void TearDown() override { fake = nullptr; }
  FakeSystem system;
};

TEST_F(LineWriterTest, LinesGoOutAtEachLineFeed) {
  LineWriter writer(1, 32, FakeWrite);
  struct Step {
    std::string text;
    std::vector<std::string> requests;  // all requests so far
    std::string kept;
  } steps[] = {
      {"https://t.ex/", {}, "https://t.ex/"},
      {"abc\n", {"https://t.ex/abc\n"}, ""},
      {"one\ntwo", {"https://t.ex/abc\n", "one\n"}, "two"},
      {"\nthree\nfour", {"https://t.ex/abc\n", "one\n", "two\nthree\n"}, "four"},
  };
  for (const Step& step : steps) {
    EXPECT_FALSE(writer.Write(step.text).has_value()) << step.text;
    EXPECT_EQ(system.requests, step.requests) << step.text;
    EXPECT_EQ(writer.buffered(), step.kept) << step.text;
  }
}

TEST_F(LineWriterTest, ALineThatFitsIsOneRequest) {
  LineWriter writer(1, 1024, FakeWrite);
  std::string link = "https://tepsil.example/" + std::string(1000, 'c') + "\n";
  ASSERT_EQ(link.size(), 1024u);
  EXPECT_FALSE(writer.Write(link).has_value());
  EXPECT_EQ(system.requests, std::vector<std::string>{link});
}

TEST_F(LineWriterTest, LongerLinesGoPastTheBuffer) {
  LineWriter writer(1, 8, FakeWrite);
  EXPECT_FALSE(writer.Write("abc").has_value());
  EXPECT_FALSE(writer.Write("0123456789\nxy").has_value());
  EXPECT_EQ(system.requests, (std::vector<std::string>{"abc", "0123456789\n"}));
  EXPECT_EQ(writer.buffered(), "xy");
  // A tail longer than the buffer is not kept either.
  EXPECT_FALSE(writer.Write("\nlong-tail-past-it").has_value());
  EXPECT_EQ(system.requests, (std::vector<std::string>{"abc", "0123456789\n", "xy\n", "long-tail-past-it"}));
  EXPECT_EQ(writer.buffered(), "");
}

// The link goes out as its three parts (prefix, code, line feed) meet the
// 1024-byte buffer: one write when the line fits, else a write at each
// point where a line buffer hands its bytes on.
TEST_F(LineWriterTest, TheLinkGoesOutAsALineBufferHandsItOn) {
  const std::string prefix = "https://t.ex/";  // 13 bytes
  const std::string fills = std::string(1024 - 13, 'f');  // prefix and code fill the buffer exactly
  const std::string long_code = std::string(3000, 'c');
  struct Case {
    std::string code;
    std::vector<std::string> requests;
  } cases[] = {
      {"abc", {prefix + "abc\n"}},
      {"", {prefix + "\n"}},
      {fills.substr(1), {prefix + fills.substr(1) + "\n"}},  // 1024 bytes with the line feed
      // Line feeds in the code: each write ends at the last one so far.
      {"a\nb", {prefix + "a\n", "b\n"}},
      {"a\n\nb\nc", {prefix + "a\n\nb\n", "c\n"}},
      {"ab\n", {prefix + "ab\n", "\n"}},
      // A line longer than the buffer.
      {fills, {prefix + fills, "\n"}},
      {fills + "g", {prefix, fills + "g\n"}},
      {long_code, {prefix, long_code, "\n"}},
      {long_code + "\nxy", {prefix, long_code + "\n", "xy\n"}},
      {"xy\n" + long_code, {prefix + "xy\n", long_code, "\n"}},
  };
  for (const Case& c : cases) {
    system.requests.clear();
    LineWriter writer(1, 1024, FakeWrite);
    EXPECT_FALSE(writer.Write({prefix, c.code, "\n"}).has_value());
    EXPECT_EQ(system.requests, c.requests) << "code of " << c.code.size() << " bytes: " << c.code.substr(0, 20);
    EXPECT_EQ(writer.buffered(), "");
  }
}

TEST_F(LineWriterTest, ThePartsStopAtTheFirstFailure) {
  LineWriter writer(1, 8, FakeWrite);
  system.failures = {EPIPE};
  EXPECT_EQ(writer.Write({"0123456789", "never\n"}), std::optional<int>(EPIPE));
  EXPECT_EQ(system.requests, std::vector<std::string>{"0123456789"});
}

TEST_F(LineWriterTest, PartialWritesContinue) {
  LineWriter writer(1, 64, FakeWrite);
  system.take_at_most = 4;
  EXPECT_FALSE(writer.Write("0123456789\n").has_value());
  EXPECT_EQ(system.requests, (std::vector<std::string>{"0123456789\n", "456789\n", "89\n"}));
}

TEST_F(LineWriterTest, InterruptedWritesAreRetried) {
  LineWriter writer(1, 64, FakeWrite);
  system.failures = {EINTR, EINTR};
  EXPECT_FALSE(writer.Write("x\n").has_value());
  EXPECT_EQ(system.requests.size(), 3u);
  EXPECT_EQ(writer.buffered(), "");
}

TEST_F(LineWriterTest, AFailedWriteKeepsWhatDidNotGoOutForTheWriteAtExit) {
  LineWriter writer(1, 64, FakeWrite);
  system.take_at_most = 5;
  system.failures = {0, EPIPE};
  EXPECT_EQ(writer.Write("https://t/code\n"), std::optional<int>(EPIPE));
  EXPECT_EQ(writer.buffered(), "://t/code\n");

  system.requests.clear();
  system.take_at_most = SIZE_MAX;
  system.failures = {EBADF};  // ignored: one attempt only
  writer.FlushOnceAndUnbuffer();
  EXPECT_EQ(system.requests, std::vector<std::string>{"://t/code\n"});
  EXPECT_EQ(writer.buffered(), "");

  // Unbuffered from now on: each write goes straight out.
  system.requests.clear();
  EXPECT_FALSE(writer.Write("late").has_value());
  EXPECT_EQ(system.requests, std::vector<std::string>{"late"});
}

TEST_F(LineWriterTest, AWriteThatTakesNothingIsAFailure) {
  LineWriter writer(1, 64, FakeWrite);
  system.failures = {-1};
  EXPECT_EQ(writer.Write("a\n"), std::optional<int>(-1));
  EXPECT_EQ(writer.buffered(), "a\n");
}

TEST(PrintFailureTextTest, Texts) {
  EXPECT_EQ(PrintFailureText(EPIPE), "failed printing to stdout: Broken pipe (os error 32)");
  EXPECT_EQ(PrintFailureText(ENOSPC), "failed printing to stdout: No space left on device (os error 28)");
  EXPECT_EQ(PrintFailureText(-1), "failed printing to stdout: failed to write whole buffer");
}

}  // namespace
}  // namespace tepsil
