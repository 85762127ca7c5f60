#include "client/runtime/internal_failure.h"

#include <string>
#include <unistd.h>

namespace tepsil {

// Minimal report; the full frame replaces this.
void RaiseInternalFailure(std::string_view text, std::source_location where) {
  std::string head = "\nthread 'main' (" + std::to_string(gettid()) + ") panicked at " +
                     where.file_name() + ":" + std::to_string(where.line()) + ":" +
                     std::to_string(where.column()) + ":\n" + std::string(text) + "\n";
  [[maybe_unused]] ssize_t n = write(2, head.data(), head.size());
  throw InternalFailure{};
}

}  // namespace tepsil
