// The status check of the service's answer.
#ifndef TEPSIL_CLIENT_APP_STATUS_H_
#define TEPSIL_CLIENT_APP_STATUS_H_

#include <optional>
#include <string>
#include <string_view>

#include "client/runtime/error.h"

namespace tepsil {

// True exactly for 200 to 299.
bool IsSuccessStatus(int status);

// The fixed reason phrase of `status`, or nothing when it has no entry.
std::optional<std::string_view> ReasonPhrase(int status);

// "<number> <phrase>", or "<number> <unknown status code>".
std::string StatusText(int status);

// The chain "API request failed with status: <status text>", no causes.
// The caller then releases the response, its body unread.
Error StatusFailure(int status);

}  // namespace tepsil

#endif  // TEPSIL_CLIENT_APP_STATUS_H_
