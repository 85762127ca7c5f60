#include "client/runtime/os_error.h"

#include <cstring>

namespace tepsil {

std::string OsErrorText(int error_number) {
  char buffer[256];
  // GNU strerror_r returns the text, in `buffer` or a static string.
  const char* text = strerror_r(error_number, buffer, sizeof buffer);
  return std::string(text) + " (os error " + std::to_string(error_number) + ")";
}

}  // namespace tepsil
