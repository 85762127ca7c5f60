// Unbuffered writes to a descriptor.
#ifndef TEPSIL_CLIENT_RUNTIME_WRITE_ALL_H_
#define TEPSIL_CLIENT_RUNTIME_WRITE_ALL_H_

#include <string_view>

namespace tepsil {

// Writes all of `bytes` to `fd`, continuing after partial writes and
// retrying writes interrupted by a signal.  Returns 0 on success, the
// failed write's errno, or -1 when the system took no byte (write returned
// 0).  Async-signal-safe: only write(2) is called.
int WriteAll(int fd, std::string_view bytes) noexcept;

}  // namespace tepsil

#endif  // TEPSIL_CLIENT_RUNTIME_WRITE_ALL_H_
