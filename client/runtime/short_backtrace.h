// The frame that bounds short backtraces on the start-up's side.
#ifndef TEPSIL_CLIENT_RUNTIME_SHORT_BACKTRACE_H_
#define TEPSIL_CLIENT_RUNTIME_SHORT_BACKTRACE_H_

#include "client/runtime/result.h"

namespace tepsil {

// Calls `routine` and hands back its result, nothing else.  Its frame
// marks where a short backtrace ends: the start-up's frames beneath it
// are left out of internal-failure reports.
[[gnu::noinline]] Result<void> CallMarkingShortBacktraceEnd(Result<void> (*routine)());

}  // namespace tepsil

#endif  // TEPSIL_CLIENT_RUNTIME_SHORT_BACKTRACE_H_
