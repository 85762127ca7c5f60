/*
 * Tests ReadAllText on a pipe fed by a child process, on a directory, on a descriptor that is not
 * open and on a file ending in an invalid byte.
 */
#include "client/app/stdin_reader.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>

namespace tepsil {
namespace {

TEST(ReadAllTextTest, ReadsAPipeToItsEnd) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // 100000 ASCII bytes plus a two-byte character: more than the pipe holds, ending in a multi-byte
  // character.
  std::string sent(100000, 'x');
  sent += "\xc3\xa9";
  // The pipe holds 64 KiB: write from a child so the read drains it.
  pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    size_t done = 0;
    while (done < sent.size()) done += static_cast<size_t>(write(fds[1], sent.data() + done, sent.size() - done));
    // _exit ends the child without running exit handlers or the test framework's teardown
    // inherited from the parent.
    _exit(0);
  }
  // Without closing its own write end, the parent's read would never see end of file.
  close(fds[1]);
  Result<ByteBuffer> text = ReadAllText(fds[0]);
  close(fds[0]);
  ASSERT_TRUE(text.ok());
  EXPECT_EQ(text.value().view(), sent);
}

TEST(ReadAllTextTest, Failures) {
  int directory = open("/", O_RDONLY | O_DIRECTORY);
  ASSERT_GE(directory, 0);
  Result<ByteBuffer> from_directory = ReadAllText(directory);
  close(directory);
  ASSERT_FALSE(from_directory.ok());
  EXPECT_EQ(from_directory.error().message(), "Is a directory (os error 21)");

  // Descriptor 987 is expected not to be open; EBADF counts as the end, so the result is an empty
  // success.
  Result<ByteBuffer> closed = ReadAllText(987);
  ASSERT_TRUE(closed.ok());
  EXPECT_TRUE(closed.value().empty());

  char path[] = "/tmp/stdin_reader_testXXXXXX";
  int file = mkstemp(path);
  ASSERT_GE(file, 0);
  // The descriptor stays usable after the name is gone, and the file disappears when it is closed.
  unlink(path);
  ASSERT_EQ(write(file, "ok\xff", 3), 3);
  // The write left the offset at the end; without rewinding, the read would find nothing and
  // succeed.
  lseek(file, 0, SEEK_SET);
  Result<ByteBuffer> invalid = ReadAllText(file);
  close(file);
  ASSERT_FALSE(invalid.ok());
  EXPECT_EQ(invalid.error().message(), "stream did not contain valid UTF-8");
}

}  // namespace
}  // namespace tepsil
