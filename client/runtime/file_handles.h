// Move-only owners of open files, so that every path out of a function
// closes them exactly once.
//
// A directory stream is a pointer, so its owner is a std::unique_ptr with
// a noexcept deleter, like the owners of libcurl's handles.  A descriptor
// is an int with -1 for none: std::unique_ptr can only hold it through a
// deleter that names a pointer-like wrapper type for the int, which is more
// code than the small owner below and reads worse.
#ifndef TEPSIL_CLIENT_RUNTIME_FILE_HANDLES_H_
#define TEPSIL_CLIENT_RUNTIME_FILE_HANDLES_H_

#include <dirent.h>
#include <unistd.h>

#include <memory>
#include <utility>

namespace tepsil {

// Owner of one open file descriptor, or of none (-1).  Closing it is
// async-signal-safe: only close(2) is called, so a signal handler may own
// one too.
class FileDescriptor {
 public:
  FileDescriptor() noexcept = default;
  // Takes `fd` over; a negative one (a failed open) means none.
  explicit FileDescriptor(int fd) noexcept : fd_(fd < 0 ? -1 : fd) {}
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }

  int get() const noexcept { return fd_; }
  explicit operator bool() const noexcept { return fd_ >= 0; }
  // Gives the descriptor up without closing it; leaves none.
  int release() noexcept { return std::exchange(fd_, -1); }

 private:
  void Close() noexcept;

  int fd_ = -1;
};

// Closes a directory stream, for std::unique_ptr.
struct CloseDirectory {
  void operator()(DIR* stream) const noexcept;
};

// Owner of a directory stream.
using DirectoryStream = std::unique_ptr<DIR, CloseDirectory>;

// A stream over the entries of the open directory `directory`, or null
// when the system refuses one.  On success the stream takes the descriptor
// over and `directory` is left empty; dirfd() gives it back for the *at()
// calls.  On failure `directory` still owns it.
DirectoryStream OpenDirectoryStream(FileDescriptor& directory) noexcept;

}  // namespace tepsil

#endif  // TEPSIL_CLIENT_RUNTIME_FILE_HANDLES_H_
