// The start-up and the run operation around the main routine.
#ifndef TEPSIL_CLIENT_RUNTIME_RUN_H_
#define TEPSIL_CLIENT_RUNTIME_RUN_H_

#include "client/runtime/result.h"

namespace tepsil {

using MainRoutine = Result<void> (*)();

// Prepares the process (standard descriptors, SIGPIPE, stack guard), runs
// `main_routine` once, reports its error chain on standard error, runs the
// exit step and returns the exit status: 0, 1, or 101 after an internal
// failure.
int StartUp(MainRoutine main_routine, int argc, char** argv);

}  // namespace tepsil

#endif  // TEPSIL_CLIENT_RUNTIME_RUN_H_
