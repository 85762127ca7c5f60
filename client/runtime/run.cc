#include "client/runtime/run.h"

#include <csignal>
#include <string>
#include <unistd.h>

#include "client/runtime/internal_failure.h"
#include "client/runtime/stdout_buffer.h"

namespace tepsil {

// Minimal version; the full frame replaces this.
int StartUp(MainRoutine main_routine, int, char**) {
  signal(SIGPIPE, SIG_IGN);
  int status = 0;
  try {
    Result<void> result = main_routine();
    if (!result.ok()) {
      const Error& error = result.error();
      std::string report = "Error: " + error.message();
      if (!error.causes().empty()) report += "\n\nCaused by:";
      for (const std::string& cause : error.causes()) report += "\n    " + cause;
      report += "\n";
      [[maybe_unused]] ssize_t n = write(2, report.data(), report.size());
      status = 1;
    }
  } catch (const InternalFailure&) {
    status = 101;
  }
  FlushStdoutAtExit();
  return status;
}

}  // namespace tepsil
