// The fatal allocation failure.
//
// allocation.cc also replaces the global operator new and delete in all
// their standard forms, so that an allocation that fails anywhere in the
// program ends here instead of in an exception nobody catches.  The
// nothrow forms keep their contract and return null.  Builds with
// AddressSanitizer keep the sanitizer's own operators.
#ifndef TEPSIL_CLIENT_RUNTIME_ALLOCATION_H_
#define TEPSIL_CLIENT_RUNTIME_ALLOCATION_H_

#include <cstddef>

namespace tepsil {

// Writes "memory allocation of <bytes> bytes failed" and a line feed to
// standard error, unbuffered, and aborts; nothing is released.
// Async-signal-safe and allocates nothing.
[[noreturn]] void FatalAllocationFailure(std::size_t bytes) noexcept;

}  // namespace tepsil

#endif  // TEPSIL_CLIENT_RUNTIME_ALLOCATION_H_
