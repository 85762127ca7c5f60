#include "client/runtime/short_backtrace.h"

namespace tepsil {

Result<void> CallMarkingShortBacktraceEnd(Result<void> (*routine)()) {
  Result<void> result = routine();
  // Keeps the call from becoming a jump, which would take this frame off
  // the stack.
  asm volatile("" ::: "memory");
  return result;
}

}  // namespace tepsil
