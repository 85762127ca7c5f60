// Making sure descriptors 0, 1 and 2 are open before the program runs.
#ifndef TEPSIL_CLIENT_RUNTIME_STD_DESCRIPTORS_H_
#define TEPSIL_CLIENT_RUNTIME_STD_DESCRIPTORS_H_

namespace tepsil {

// Reopens each of the standard descriptors that is closed on "/dev/null"
// (read and write), so that a closed input reads as empty and output to a
// closed one is discarded, instead of landing in whatever file the program
// opens next.  Open ones are left alone.  Aborts, without a message, when
// the descriptors cannot be examined or a closed one cannot be reopened.
void ReopenClosedStandardDescriptors() noexcept;

}  // namespace tepsil

#endif  // TEPSIL_CLIENT_RUNTIME_STD_DESCRIPTORS_H_
