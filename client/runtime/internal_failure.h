// The internal-failure path: failures that do not travel as error values.
#ifndef TEPSIL_CLIENT_RUNTIME_INTERNAL_FAILURE_H_
#define TEPSIL_CLIENT_RUNTIME_INTERNAL_FAILURE_H_

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>
#include <vector>

#include "client/runtime/symbolizer.h"

namespace tepsil {

// Unwinds the failing thread after its report has been written.  Caught
// only by the start-up (exit status 101) and by a thread's outermost
// frame; it is not a std::exception so that no ordinary handler swallows
// it.  While one is alive on a thread (being thrown, or inside the catch
// that holds it) the thread counts as handling an internal failure, and a
// further failure there is reported in full.
class InternalFailure {
 public:
  InternalFailure() noexcept;
  InternalFailure(const InternalFailure& other) noexcept;
  InternalFailure& operator=(const InternalFailure&) = delete;
  ~InternalFailure();

 private:
  pid_t thread_;  // the thread whose count this object holds up
};

// Writes the internal-failure report for `text`, raised at `where`, on
// standard error, then throws InternalFailure.
[[noreturn]] void RaiseInternalFailure(
    std::string_view text, std::source_location where = std::source_location::current());

// How much of the stack an internal-failure report shows.
enum class FailureReportStyle { kOff, kShort, kFull };

// The style for the general backtrace variable's raw value (null when
// unset): unset or "0", off; "full", full; anything else, the empty value
// included, short.
FailureReportStyle FailureReportStyleFromValue(const char* value);

// The note that follows the first report of a process in the off style.
inline constexpr std::string_view kBacktraceNote =
    "note: run with `TEPSIL_BACKTRACE=1` environment variable to display a backtrace\n";
// The note that ends a short backtrace.
inline constexpr std::string_view kShortBacktraceNote =
    "note: some frames are omitted; run with `TEPSIL_BACKTRACE=full` to show every frame\n";

// The size of the buffer in which a report's head is formed.
inline constexpr std::size_t kFailureHeadCapacity = 512;

// The head of a report: "\nthread '<name>' (<tid>) panicked at
// <file>:<line>:<column>:\n<text>\n", formed into `buffer`.  Returns its
// length, or nullopt when it does not fit.
std::optional<std::size_t> FormatFailureHead(char (&buffer)[kFailureHeadCapacity], std::string_view thread_name,
                                             long thread_id, std::string_view text,
                                             const std::source_location& where);

// The frame lines of a short backtrace from `frames` (innermost first):
// the frames after the first `machinery_frames` (the failure machinery)
// and before the first one in the function that starts at `marker_start`
// (the start-up), those without a name left out, and a line "      [...
// omitted N frame(s) ...]" for each stretch left out between two frames
// shown.  Indices count from the point of failure.
std::string RenderShortBacktrace(const std::vector<ResolvedFrame>& frames, std::size_t machinery_frames,
                                 std::uintptr_t marker_start);

}  // namespace tepsil

#endif  // TEPSIL_CLIENT_RUNTIME_INTERNAL_FAILURE_H_
