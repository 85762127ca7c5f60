/*
 * Reads a descriptor to its end into one growing ByteBuffer, then checks the bytes as UTF-8 once,
 * after the last read.
 */
#include "client/app/stdin_reader.h"

#include <cerrno>
#include <cstdlib>
#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

#include "client/runtime/os_error.h"
#include "client/runtime/utf8.h"

namespace tepsil {
namespace {

// The first reservation's floor, and the room added whenever a read has filled the buffer.
constexpr size_t kMinimumRead = 64 * 1024;

}  // namespace

Result<ByteBuffer> ReadAllText(int fd) {
  ByteBuffer text;
  std::size_t first = kMinimumRead;
  // A regular file tells its size: read it whole into one allocation.
  struct stat info;
  // Sizes the first reservation to the bytes left after the current offset plus one; e.g. 100000
  // left gives 100001, so the file fits and the final read returning 0 needs no growth.
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    off_t here = lseek(fd, 0, SEEK_CUR);
    if (here >= 0 && info.st_size > here)
      first = std::max(first, static_cast<std::size_t>(info.st_size - here) + 1);
  }
  if (!text.TryReserveMore(first)) return Error("out of memory");
  for (;;) {
    if (text.spare_size() == 0 && !text.TryReserveMore(kMinimumRead)) return Error("out of memory");
    ssize_t got = read(fd, text.spare(), text.spare_size());
    if (got > 0) {
      text.Commit(static_cast<std::size_t>(got));
      continue;
    }
    if (got == 0) break;
    if (errno == EINTR) continue;
    // A descriptor that is not open yields the bytes so far, usually none, as a success.
    if (errno == EBADF) break;
    return Error(OsErrorText(errno));
  }
  // Checked only after the last read, so a character split across two reads is judged whole.
  if (!IsValidUtf8(text.view())) return Error("stream did not contain valid UTF-8");
  return text;
}

}  // namespace tepsil
