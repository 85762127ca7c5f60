// The failure texts of the client: what a failed send or body read shows
// to the user, as an error chain below the main routine's context message.
#ifndef TEPSIL_CLIENT_HTTP_FAILURE_H_
#define TEPSIL_CLIENT_HTTP_FAILURE_H_

#include <curl/curl.h>

#include <string>
#include <string_view>

#include "client/runtime/error.h"

namespace tepsil::http {

// What became of one libcurl transfer that did not give what was waited for.
struct TransferOutcome {
  // libcurl's result; CURLE_OK when the connection ended cleanly before a
  // whole response head arrived.
  CURLcode code = CURLE_OK;
  // The contents of the transfer's error buffer; may be empty.
  std::string error_text;
  // True once the connection (proxy tunnel and TLS included) stood and the
  // request was about to be sent: splits connect failures from failures
  // of the exchange itself.
  bool request_started = false;
  // The errno of libcurl's last failed system call (CURLINFO_OS_ERRNO), or
  // 0.  It names the cause of a failed connect; for other failures a later
  // call, made while the connection was closed, may have replaced it (see
  // SystemErrorNumber).
  long os_error = 0;
};

// The number of the failed system call that caused `outcome`, or 0 when
// none did.  For CURLE_COULDNT_CONNECT it is libcurl's errno as it stands,
// 0 included.  For any other failure libcurl's text (CurlFailureText) must
// end with ": " and the system's text, as its texts for failed reads and
// writes do ("Recv failure: Connection reset by peer"); the number is
// libcurl's errno when that text is its, or else the lowest number whose
// system text it is.
int SystemErrorNumber(const TransferOutcome& outcome);

// libcurl's text for `code`: the error buffer when it holds anything, or
// else the library's generic text, with elapsed-time figures taken out
// ("... after 12 ms: ..." becomes "...: ...") so that messages are stable.
std::string CurlFailureText(CURLcode code, std::string_view error_buffer);

// "error sending request for url (URL)", "client error (Connect)" or
// "client error (SendRequest)", then libcurl's text and, when a system call
// failed (SystemErrorNumber), the system's text with its number.
Error SendFailure(std::string_view url, const TransferOutcome& outcome);

// "error sending request for url (URL)", "operation timed out".
Error SendTimeout(std::string_view url);

// "error following redirect for url (URL)", "too many redirects".
Error TooManyRedirects(std::string_view url);

// "builder error for url (URL)" above `reason`, e.g. "URL scheme is not
// allowed".
Error BuilderError(std::string_view url, std::string reason);

// "error decoding response body", "error reading a body from connection",
// then libcurl's text and, when a system call failed, the system's text
// with its number.
Error BodyFailure(const TransferOutcome& outcome);

// "error decoding response body", "operation timed out".
Error BodyTimeout();

// The text of the internal failure raised when libcurl's own machinery
// fails: a handle it cannot make, an option or list it refuses, a multi
// call that fails.  Nothing from outside can cause one.
inline constexpr std::string_view kLibcurlMachineryFailure = "event loop thread panicked";

// The start of the text of the internal failure raised when the client
// cannot be made; what could not be made follows.
inline constexpr std::string_view kClientCreationFailure = "failed to create the HTTP client: ";

}  // namespace tepsil::http

#endif  // TEPSIL_CLIENT_HTTP_FAILURE_H_
