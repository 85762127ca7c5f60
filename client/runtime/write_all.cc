/*
 * Writes every byte to fd with write(2), moving past partial writes and retrying after EINTR.
 */
#include "client/runtime/write_all.h"

#include <cerrno>
#include <unistd.h>

namespace tepsil {

int WriteAll(int fd, std::string_view bytes) noexcept {
  const char* next = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    ssize_t written = ::write(fd, next, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // A zero-byte write would loop forever, so it fails with -1.
    if (written == 0) return -1;
    next += written;
    left -= static_cast<std::size_t>(written);
  }
  return 0;
}

}  // namespace tepsil
