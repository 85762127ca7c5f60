/*
 * Tests FileDescriptor and OpenDirectoryStream against real descriptors. An owner closes what it
 * holds on destruction, moves and self-assignment hand ownership over or keep it, and release
 * gives it up. A directory stream takes the descriptor over only when fdopendir succeeds.
 */
#include "client/runtime/file_handles.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>

namespace tepsil {
namespace {

// F_GETFD fails with EBADF only for a descriptor that is not open, so any other outcome counts as
// open.
bool IsOpen(int fd) { return fcntl(fd, F_GETFD) != -1 || errno != EBADF; }

int OpenNull() { return open("/dev/null", O_RDONLY | O_CLOEXEC); }

TEST(FileDescriptorTest, ClosesWhatItOwnsOnce) {
  const int fd = OpenNull();
  ASSERT_GE(fd, 0);
  {
    FileDescriptor owner(fd);
    EXPECT_TRUE(owner);
    EXPECT_EQ(owner.get(), fd);
  }
  EXPECT_FALSE(IsOpen(fd));

  const FileDescriptor failed_open(-1);
  EXPECT_FALSE(failed_open);
  EXPECT_EQ(failed_open.get(), -1);
  EXPECT_FALSE(FileDescriptor());
}

TEST(FileDescriptorTest, MovesHandOwnershipOver) {
  const int first = OpenNull();
  const int second = OpenNull();
  ASSERT_GE(first, 0);
  ASSERT_GE(second, 0);
  FileDescriptor a(first);
  FileDescriptor b(std::move(a));
  EXPECT_FALSE(a);  // NOLINT(bugprone-use-after-move): moved from is empty
  EXPECT_EQ(b.get(), first);

  FileDescriptor c(second);
  c = std::move(b);  // closes `second`, takes `first`
  EXPECT_FALSE(IsOpen(second));
  EXPECT_TRUE(IsOpen(first));
  EXPECT_EQ(c.get(), first);
  FileDescriptor& same = c;
  c = std::move(same);  // onto itself: keeps it
  EXPECT_EQ(c.get(), first);

  const int released = c.release();
  EXPECT_EQ(released, first);
  EXPECT_FALSE(c);
  EXPECT_TRUE(IsOpen(first));
  // After release nothing owns the descriptor, so the test closes it itself.
  close(released);
}

TEST(DirectoryStreamTest, TakesTheDescriptorOverOnlyWhenItOpens) {
  FileDescriptor directory(open("/", O_RDONLY | O_CLOEXEC | O_DIRECTORY));
  ASSERT_TRUE(directory);
  const int fd = directory.get();
  {
    DirectoryStream stream = OpenDirectoryStream(directory);
    ASSERT_NE(stream, nullptr);
    EXPECT_FALSE(directory);
    EXPECT_EQ(dirfd(stream.get()), fd);
  }
  // The stream had taken the descriptor over, so closedir closed it when the stream was destroyed.
  EXPECT_FALSE(IsOpen(fd));

  // /dev/null is not a directory, so fdopendir refuses it and the owner must still hold an open
  // descriptor.
  FileDescriptor not_a_directory(OpenNull());
  ASSERT_TRUE(not_a_directory);
  EXPECT_EQ(OpenDirectoryStream(not_a_directory), nullptr);
  EXPECT_TRUE(not_a_directory);
  EXPECT_TRUE(IsOpen(not_a_directory.get()));
}

}  // namespace
}  // namespace tepsil
