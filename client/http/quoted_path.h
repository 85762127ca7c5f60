// How a failure message shows a path: between quotation marks, with the
// bytes that would garble a terminal line escaped.
#ifndef TEPSIL_CLIENT_HTTP_QUOTED_PATH_H_
#define TEPSIL_CLIENT_HTTP_QUOTED_PATH_H_

#include <string>
#include <string_view>

namespace tepsil::http {

// Appends `path` to `out` between quotation marks, byte by byte:
//   backslash, quotation mark                 \\ \"
//   tab, line feed, carriage return           \t \n \r
//   other bytes below 0x20, and DEL (0x7F)    \u{hex}, e.g. \u{1b}
//   every other byte, 0x80 and above too      itself
// hex is the byte's value in lower case without leading zeros.
//
// Why not the debugging form that messages give texts read from a response
// (AppendDebugForm, in the JSON layer): that form takes valid UTF-8 only,
// since the JSON reading lets nothing else through, and treats anything
// else as an internal failure.  A path is bytes, from the environment or
// the file system, and need not be UTF-8: a user's Latin-1 file name in
// SSL_CERT_FILE would turn the report of the missing roots into a report
// about the debugging form.  So bytes from 0x80 are copied as they are,
// never judged as characters; the price is that a path in UTF-8 shows an
// invisible or combining character as itself where the debugging form
// would escape it.  NUL, which that form writes \0, cannot be in a path.
void AppendQuotedPath(std::string_view path, std::string& out);

}  // namespace tepsil::http

#endif  // TEPSIL_CLIENT_HTTP_QUOTED_PATH_H_
