// The start-up around the main routine, and the report of its outcome.
#ifndef TEPSIL_CLIENT_RUNTIME_RUN_H_
#define TEPSIL_CLIENT_RUNTIME_RUN_H_

#include "client/runtime/result.h"

namespace tepsil {

using MainRoutine = Result<void> (*)();

// Prepares the process (reopens closed standard descriptors on /dev/null,
// ignores SIGPIPE, guards the main thread's stack, records the main
// thread), runs `main_routine` once through RunMainRoutine, flushes
// standard output and returns the exit status: 0, 1, or 101 after an
// internal failure.  `argc` and `argv` are not consulted.
int StartUp(MainRoutine main_routine, int argc, char** argv);

// Calls `main_routine`; on success returns 0; on an error chain writes
// "Error: ", its report and a line feed to standard error, unbuffered and
// piece by piece, stopping quietly at the first failed write, and returns 1.
int RunMainRoutine(MainRoutine main_routine);

}  // namespace tepsil

#endif  // TEPSIL_CLIENT_RUNTIME_RUN_H_
