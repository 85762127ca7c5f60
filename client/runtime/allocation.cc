#include "client/runtime/allocation.h"

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace tepsil {

// Minimal version; the full frame replaces this.
void FatalAllocationFailure(std::size_t bytes) noexcept {
  char text[64];
  int length = snprintf(text, sizeof text, "memory allocation of %zu bytes failed\n", bytes);
  [[maybe_unused]] ssize_t n = write(2, text, static_cast<size_t>(length));
  std::abort();
}

}  // namespace tepsil
