// The fatal allocation failure.
#ifndef TEPSIL_CLIENT_RUNTIME_ALLOCATION_H_
#define TEPSIL_CLIENT_RUNTIME_ALLOCATION_H_

#include <cstddef>

namespace tepsil {

// Writes "memory allocation of <bytes> bytes failed" and a line feed to
// standard error, unbuffered, and aborts; nothing is released.
[[noreturn]] void FatalAllocationFailure(std::size_t bytes) noexcept;

}  // namespace tepsil

#endif  // TEPSIL_CLIENT_RUNTIME_ALLOCATION_H_
