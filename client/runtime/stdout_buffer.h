// Standard output through the process's line buffer.
#ifndef TEPSIL_CLIENT_RUNTIME_STDOUT_BUFFER_H_
#define TEPSIL_CLIENT_RUNTIME_STDOUT_BUFFER_H_

#include <string_view>

namespace tepsil {

// Appends `text` to standard output's 1024-byte line buffer and hands the
// system everything up to and including the last line feed; a failed write
// is the internal failure "failed printing to stdout: ...".
void PrintToStdout(std::string_view text);

// The exit step for standard output: writes once whatever the buffer still
// holds, ignoring failure, and leaves standard output unbuffered.
void FlushStdoutAtExit() noexcept;

}  // namespace tepsil

#endif  // TEPSIL_CLIENT_RUNTIME_STDOUT_BUFFER_H_
