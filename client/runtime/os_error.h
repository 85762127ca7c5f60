// Texts of failed system calls.
#ifndef TEPSIL_CLIENT_RUNTIME_OS_ERROR_H_
#define TEPSIL_CLIENT_RUNTIME_OS_ERROR_H_

#include <string>

namespace tepsil {

// The system's text for `error_number`, e.g. "Is a directory".
std::string SystemErrorText(int error_number);

// The system's text for `error_number`, " (os error ", the number and ")",
// e.g. "Is a directory (os error 21)".
std::string OsErrorText(int error_number);

}  // namespace tepsil

#endif  // TEPSIL_CLIENT_RUNTIME_OS_ERROR_H_
