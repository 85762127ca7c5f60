#include "client/runtime/os_error.h"

#include <cstring>

namespace tepsil {

std::string SystemErrorText(int error_number) {
  char buffer[256];
  // GNU strerror_r returns the text, in `buffer` or a static string.
  return strerror_r(error_number, buffer, sizeof buffer);
}

std::string OsErrorText(int error_number) {
  return SystemErrorText(error_number) + " (os error " + std::to_string(error_number) + ")";
}

}  // namespace tepsil
