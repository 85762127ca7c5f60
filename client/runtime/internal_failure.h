// The internal-failure path: failures that do not travel as error values.
#ifndef TEPSIL_CLIENT_RUNTIME_INTERNAL_FAILURE_H_
#define TEPSIL_CLIENT_RUNTIME_INTERNAL_FAILURE_H_

#include <source_location>
#include <string_view>

namespace tepsil {

// Unwinds the failing thread after its report has been written.  Caught
// only by the start-up (exit status 101); it is not a std::exception so
// that no ordinary handler swallows it.
struct InternalFailure {};

// Writes the internal-failure report for `text`, raised at `where`, then
// throws InternalFailure.
[[noreturn]] void RaiseInternalFailure(
    std::string_view text, std::source_location where = std::source_location::current());

}  // namespace tepsil

#endif  // TEPSIL_CLIENT_RUNTIME_INTERNAL_FAILURE_H_
