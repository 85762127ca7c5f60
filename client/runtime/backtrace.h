// Stack backtraces captured with error chains.
#ifndef TEPSIL_CLIENT_RUNTIME_BACKTRACE_H_
#define TEPSIL_CLIENT_RUNTIME_BACKTRACE_H_

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/runtime/symbolizer.h"

namespace tepsil {

// The environment variables that switch backtraces on.  The library one
// concerns error chains only and is consulted first; the general one also
// decides the style of internal-failure reports.
inline constexpr const char kLibraryBacktraceVariable[] = "TEPSIL_LIB_BACKTRACE";
inline constexpr const char kBacktraceVariable[] = "TEPSIL_BACKTRACE";

// Whether error chains capture backtraces, given the values of the library
// and the general variable (nullopt when unset).  The first variable that
// is set and valid UTF-8 decides: on unless its value is exactly "0" (so
// the empty value is on); when neither decides, off.
bool BacktraceCaptureFromValues(std::optional<std::string_view> library_value,
                                std::optional<std::string_view> general_value);

// The process's backtrace switch: read from the environment the first time
// it is asked for, then kept.
bool BacktraceCaptureEnabled();

// The return addresses of the calling thread's stack at one moment; names
// and source locations are looked up only when rendered.
class CapturedBacktrace {
 public:
  explicit CapturedBacktrace(std::vector<void*> return_addresses)
      : return_addresses_(std::move(return_addresses)) {}

  // Captures the current stack, from the caller outward, when backtrace
  // capture is switched on for this process; otherwise null.
  static std::unique_ptr<CapturedBacktrace> CaptureIfEnabled();

  // The return addresses of the calling thread, innermost first, starting
  // with the caller of this function, less the `skip` innermost of those;
  // no more than `limit` frames are walked.
  [[gnu::noinline]] static std::vector<void*> CaptureReturnAddresses(std::size_t skip = 0,
                                                                      std::size_t limit = 1 << 16);

  // The frames in the short frame form (FormatShortFrame), one after the
  // other.
  std::string Render() const;

  const std::vector<void*>& return_addresses() const { return return_addresses_; }

 private:
  std::vector<void*> return_addresses_;
};

// One frame in the short form: "%4zu: " and the function's name, or
// "<unknown>", and a line feed; then, where the source is known, thirteen
// blanks, "at ", file:line:column and a line feed.
std::string FormatShortFrame(std::size_t index, const ResolvedFrame& frame);

// One frame in the full form: "%4zu: ", the code address, " - " and the
// name, then the same source line as the short form.
std::string FormatFullFrame(std::size_t index, const ResolvedFrame& frame);

}  // namespace tepsil

#endif  // TEPSIL_CLIENT_RUNTIME_BACKTRACE_H_
