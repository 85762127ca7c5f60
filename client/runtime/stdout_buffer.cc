#include "client/runtime/stdout_buffer.h"

#include <unistd.h>

namespace tepsil {

// Minimal version; the full line buffer replaces this.
void PrintToStdout(std::string_view text) {
  [[maybe_unused]] ssize_t n = write(1, text.data(), text.size());
}

void FlushStdoutAtExit() noexcept {}

}  // namespace tepsil
