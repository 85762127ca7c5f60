// Which thread is the main one, and what threads are called in reports.
#ifndef TEPSIL_CLIENT_RUNTIME_THREAD_IDENTITY_H_
#define TEPSIL_CLIENT_RUNTIME_THREAD_IDENTITY_H_

#include <sys/types.h>

namespace tepsil {

// Records the calling thread as the main thread, and the name that every
// thread starts with (inherited from the process), so a name of a thread's
// own can be told from it.  Called once by the start-up before any other
// thread exists.
void RecordMainThread() noexcept;

// Whether the calling thread is the recorded main thread; before any is
// recorded, whether it is the process's first thread.
bool IsMainThread() noexcept;

// The Linux id of the calling thread.
pid_t CurrentThreadId() noexcept;

// A thread's name as reports show it: a NUL-terminated text of at most 15
// bytes, or "main" or "<unnamed>".
struct ThreadName {
  char text[16];
};

// The calling thread's own name, if it was given one; otherwise "main" for
// the main thread and "<unnamed>" for any other.
ThreadName CurrentThreadName() noexcept;

}  // namespace tepsil

#endif  // TEPSIL_CLIENT_RUNTIME_THREAD_IDENTITY_H_
