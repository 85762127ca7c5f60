#include "client/runtime/std_descriptors.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace tepsil {
namespace {

constexpr int kStandardDescriptors = 3;

// Which of 0, 1 and 2 are closed: one poll asking for no event, which
// marks a closed descriptor with POLLNVAL; when poll itself cannot run,
// F_GETFD on each.
void FindClosed(bool (&closed)[kStandardDescriptors]) {
  pollfd descriptors[kStandardDescriptors];
  for (int fd = 0; fd < kStandardDescriptors; ++fd) descriptors[fd] = {fd, 0, 0};
  for (;;) {
    if (poll(descriptors, kStandardDescriptors, 0) >= 0) {
      for (int fd = 0; fd < kStandardDescriptors; ++fd) closed[fd] = (descriptors[fd].revents & POLLNVAL) != 0;
      return;
    }
    switch (errno) {
      case EINTR:
        continue;
      case EINVAL:
      case EAGAIN:
      case ENOMEM:
        for (int fd = 0; fd < kStandardDescriptors; ++fd) {
          closed[fd] = fcntl(fd, F_GETFD) == -1 && errno == EBADF;
        }
        return;
      default:
        std::abort();
    }
  }
}

}  // namespace

void ReopenClosedStandardDescriptors() noexcept {
  bool closed[kStandardDescriptors];
  FindClosed(closed);
  // The system hands out the lowest free number, so each new descriptor
  // takes the place of the closed one.
  int null_device = -1;
  for (int fd = 0; fd < kStandardDescriptors; ++fd) {
    if (!closed[fd]) continue;
    int opened = -1;
    if (null_device >= 0) opened = dup(null_device);
    if (opened < 0) opened = open("/dev/null", O_RDWR);
    if (opened < 0) std::abort();
    if (null_device < 0) null_device = opened;
  }
}

}  // namespace tepsil
