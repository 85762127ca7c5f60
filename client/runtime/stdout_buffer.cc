/*
 * Standard output is one LineWriter, made at the first print with a 1024-byte buffer and guarded
 * by a mutex. A LineWriter splits each text at its last line feed: the lines go out together with
 * what the buffer held, and the tail is kept by Keep. A failure is the errno, or -1 when write
 * took no byte. PrintToStdout turns a failure into an internal failure, and FlushStdoutAtExit
 * makes one last attempt and leaves output unbuffered.
 */
#include "client/runtime/stdout_buffer.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include "client/runtime/internal_failure.h"
#include "client/runtime/os_error.h"

namespace tepsil {
namespace {

constexpr std::size_t kStdoutBufferSize = 1024;

std::mutex stdout_lock;
std::optional<LineWriter> stdout_writer;  // set up at the first print

}  // namespace

// With capacity 0 the buffer is null, and every nonempty Keep or Write reaches WriteThrough.
LineWriter::LineWriter(int fd, std::size_t capacity, WriteFunction write)
    : fd_(fd),
      write_(write != nullptr ? write : ::write),
      buffer_(capacity > 0 ? new char[capacity] : nullptr),
      capacity_(capacity) {}

std::optional<int> LineWriter::Write(std::string_view text) {
  std::size_t last_line_feed = text.rfind('\n');
  if (last_line_feed == std::string_view::npos) return Keep(text);
  std::string_view lines = text.substr(0, last_line_feed + 1);
  std::string_view rest = text.substr(last_line_feed + 1);
  // Flushes first when the lines do not fit the room left; lines that fit go out with the buffer
  // in one request, else straight through. E.g. capacity 8 holding "abc", then "0123456789\nxy":
  // "abc" is flushed, the 11 bytes are written through, and "xy" is kept.
  if (lines.size() > capacity_ - size_) {
    if (std::optional<int> failure = FlushBuffer()) return failure;
  }
  if (lines.size() <= capacity_ - size_) {
    std::memcpy(buffer_.get() + size_, lines.data(), lines.size());
    size_ += lines.size();
    if (std::optional<int> failure = FlushBuffer()) return failure;
  } else if (std::optional<int> failure = WriteThrough(lines)) {
    return failure;
  }
  return Keep(rest);
}

std::optional<int> LineWriter::Write(std::initializer_list<std::string_view> pieces) {
  for (std::string_view piece : pieces) {
    if (std::optional<int> failure = Write(piece)) return failure;
  }
  return std::nullopt;
}

std::optional<int> LineWriter::Keep(std::string_view bytes) {
  if (bytes.empty()) return std::nullopt;
  if (bytes.size() > capacity_ - size_) {
    if (std::optional<int> failure = FlushBuffer()) return failure;
    // A tail as long as the whole buffer or longer is not kept but written now.
    if (bytes.size() >= capacity_) return WriteThrough(bytes);
  }
  std::memcpy(buffer_.get() + size_, bytes.data(), bytes.size());
  size_ += bytes.size();
  return std::nullopt;
}

std::optional<int> LineWriter::FlushBuffer() {
  std::size_t written = 0;
  std::optional<int> failure;
  while (written < size_) {
    ssize_t count = write_(fd_, buffer_.get() + written, size_ - written);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) {
      // A write that takes no byte would loop forever, so it counts as failure -1.
      failure = count < 0 ? errno : -1;
      break;
    }
    written += static_cast<std::size_t>(count);
  }
  // What did not go out stays, at the front.
  if (written > 0 && written < size_) std::memmove(buffer_.get(), buffer_.get() + written, size_ - written);
  size_ -= written;
  return failure;
}

std::optional<int> LineWriter::WriteThrough(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t count = write_(fd_, bytes.data(), bytes.size());
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return errno;
    if (count == 0) return -1;
    bytes.remove_prefix(static_cast<std::size_t>(count));
  }
  return std::nullopt;
}

// Ignores a partial write; capacity 0 makes later writes go straight through.
void LineWriter::FlushOnceAndUnbuffer() noexcept {
  if (size_ > 0) {
    ssize_t count;
    do {
      count = write_(fd_, buffer_.get(), size_);
    } while (count < 0 && errno == EINTR);
  }
  size_ = 0;
  capacity_ = 0;
  buffer_.reset();
}

std::string PrintFailureText(int failure) {
  return "failed printing to stdout: " +
         (failure == -1 ? std::string("failed to write whole buffer") : OsErrorText(failure));
}

void PrintToStdout(std::string_view text) { PrintToStdout(std::initializer_list<std::string_view>{text}); }

void PrintToStdout(std::initializer_list<std::string_view> pieces) {
  std::lock_guard<std::mutex> lock(stdout_lock);
  if (!stdout_writer) stdout_writer.emplace(STDOUT_FILENO, kStdoutBufferSize);
  if (std::optional<int> failure = stdout_writer->Write(pieces)) {
    RaiseInternalFailure(PrintFailureText(*failure));
  }
}

void FlushStdoutAtExit() noexcept {
  // Skips the flush rather than wait on a thread that holds the buffer.
  std::unique_lock<std::mutex> lock(stdout_lock, std::try_to_lock);
  if (!lock.owns_lock()) return;
  if (stdout_writer) {
    stdout_writer->FlushOnceAndUnbuffer();
  } else {
    // Nothing was printed yet, so later prints start unbuffered.
    stdout_writer.emplace(STDOUT_FILENO, 0);
  }
}

}  // namespace tepsil
