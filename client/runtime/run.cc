#include "client/runtime/run.h"

#include <csignal>
#include <cstdlib>
#include <string_view>

#include <unistd.h>

#include "client/runtime/error_report.h"
#include "client/runtime/internal_failure.h"
#include "client/runtime/short_backtrace.h"
#include "client/runtime/stack_guard.h"
#include "client/runtime/std_descriptors.h"
#include "client/runtime/stdout_buffer.h"
#include "client/runtime/thread_identity.h"
#include "client/runtime/write_all.h"

namespace tepsil {
namespace {

void IgnoreSigpipe() noexcept {
  // A write to a pipe whose reader has gone must fail with EPIPE, which
  // the program reports, rather than end the process.
  if (std::signal(SIGPIPE, SIG_IGN) == SIG_ERR) {
    WriteAll(STDERR_FILENO, "fatal runtime error: failed to ignore SIGPIPE, aborting\n");
    std::abort();
  }
}

}  // namespace

int RunMainRoutine(MainRoutine main_routine) {
  Result<void> result = CallMarkingShortBacktraceEnd(main_routine);
  if (result.ok()) return 0;
  DescriptorSink standard_error(STDERR_FILENO);
  WriteRunErrorReport(result.error(), standard_error);
  return 1;
}

int StartUp(MainRoutine main_routine, int /*argc*/, char** /*argv*/) {
  ReopenClosedStandardDescriptors();
  IgnoreSigpipe();
  InstallMainThreadStackGuard();
  RecordMainThread();

  int status;
  try {
    status = RunMainRoutine(main_routine);
  } catch (const InternalFailure&) {
    status = 101;
  }
  FlushStdoutAtExit();
  return status;
}

}  // namespace tepsil
