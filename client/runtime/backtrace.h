// Stack backtraces captured with error chains.
#ifndef TEPSIL_CLIENT_RUNTIME_BACKTRACE_H_
#define TEPSIL_CLIENT_RUNTIME_BACKTRACE_H_

#include <memory>
#include <string>

namespace tepsil {

// The return addresses of the calling thread's stack at one moment; names
// and source locations are looked up only when rendered.
class CapturedBacktrace {
 public:
  // Captures the current stack when backtrace capture is switched on for
  // this process (decided once, from the environment); otherwise null.
  static std::unique_ptr<CapturedBacktrace> CaptureIfEnabled();

  // The frames in the short frame form, one or two lines each.
  std::string Render() const;
};

}  // namespace tepsil

#endif  // TEPSIL_CLIENT_RUNTIME_BACKTRACE_H_
