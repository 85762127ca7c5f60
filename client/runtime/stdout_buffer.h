// Standard output through the process's line buffer.
#ifndef TEPSIL_CLIENT_RUNTIME_STDOUT_BUFFER_H_
#define TEPSIL_CLIENT_RUNTIME_STDOUT_BUFFER_H_

#include <sys/types.h>

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tepsil {

// A line-buffered writer over a descriptor.  Each Write hands the system
// everything up to and including the last line feed written so far and
// keeps the rest; so a line that fits the buffer goes out in one write
// request, and only a line longer than the buffer is written past it.
// Not thread-safe; PrintToStdout puts a lock around the one for standard
// output.
class LineWriter {
 public:
  using WriteFunction = ssize_t (*)(int fd, const void* data, std::size_t size);

  // A writer to `fd` with a buffer of `capacity` bytes; a capacity of 0
  // writes everything straight through.  `write` stands in for write(2).
  LineWriter(int fd, std::size_t capacity, WriteFunction write = nullptr);
  LineWriter(LineWriter&&) noexcept = default;
  LineWriter& operator=(LineWriter&&) noexcept = default;

  // Takes `text`.  On a failed write returns the failure: the errno, or -1
  // when the system took no byte; bytes of the buffer that did not go out
  // stay in it.
  std::optional<int> Write(std::string_view text);
  // Takes each of `pieces` in turn, as one formatted write hands over its
  // parts, so each piece's line feeds and the buffer's room decide where
  // the system writes fall; stops at the first failure.
  std::optional<int> Write(std::initializer_list<std::string_view> pieces);

  // Makes one attempt to write what the buffer holds, ignoring failure,
  // and from then on writes straight through.
  void FlushOnceAndUnbuffer() noexcept;

  std::string_view buffered() const { return {buffer_.get(), size_}; }

 private:
  std::optional<int> FlushBuffer();
  std::optional<int> WriteThrough(std::string_view bytes);
  // Keeps `bytes`, which hold no line feed, or writes them through when
  // they are too long to keep.
  std::optional<int> Keep(std::string_view bytes);

  int fd_;
  WriteFunction write_;
  std::unique_ptr<char[]> buffer_;
  std::size_t capacity_;
  std::size_t size_ = 0;
};

// The internal-failure text for a failed write to standard output:
// "failed printing to stdout: " and the system's error text, or "failed to
// write whole buffer" for `failure` -1.
std::string PrintFailureText(int failure);

// Appends `text` to standard output's 1024-byte line buffer and hands the
// system everything up to and including the last line feed; a failed write
// is the internal failure "failed printing to stdout: ...".
void PrintToStdout(std::string_view text);
// The same for the parts of one formatted write, taken in turn under one
// hold of the buffer (LineWriter::Write of pieces).
void PrintToStdout(std::initializer_list<std::string_view> pieces);

// The last write to standard output, at exit: unless another thread holds
// the buffer, writes once whatever it still holds, ignoring failure, and
// leaves standard output unbuffered.
void FlushStdoutAtExit() noexcept;

}  // namespace tepsil

#endif  // TEPSIL_CLIENT_RUNTIME_STDOUT_BUFFER_H_
