// Turning a stack overflow of the main thread into a clear fatal error.
#ifndef TEPSIL_CLIENT_RUNTIME_STACK_GUARD_H_
#define TEPSIL_CLIENT_RUNTIME_STACK_GUARD_H_

namespace tepsil {

// Gives the calling (main) thread an alternate signal stack and handles
// SIGSEGV and SIGBUS, each only where its disposition is still the
// default.  A fault in the area just below the thread's stack writes
// "\nthread '<name>' (<tid>) has overflowed its stack\nfatal runtime
// error: stack overflow, aborting\n" to standard error and aborts; any
// other fault restores the default disposition and lets the faulting
// instruction run again, so the process dies by its signal as usual.
void InstallMainThreadStackGuard() noexcept;

}  // namespace tepsil

#endif  // TEPSIL_CLIENT_RUNTIME_STACK_GUARD_H_
