// Reading the whole of standard input.
#ifndef TEPSIL_CLIENT_APP_STDIN_READER_H_
#define TEPSIL_CLIENT_APP_STDIN_READER_H_

#include "client/runtime/byte_buffer.h"
#include "client/runtime/result.h"

namespace tepsil {

// Reads descriptor `fd` to its end and checks that the bytes are valid
// UTF-8.  EINTR is retried and EBADF counts as the end.  Failures, with no
// cause of their own: "<system text> (os error N)", "out of memory",
// "stream did not contain valid UTF-8".
Result<ByteBuffer> ReadAllText(int fd);

}  // namespace tepsil

#endif  // TEPSIL_CLIENT_APP_STDIN_READER_H_
