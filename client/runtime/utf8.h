// The UTF-8 check shared by the stdin reader, the response reader and the
// environment lookups.
#ifndef TEPSIL_CLIENT_RUNTIME_UTF8_H_
#define TEPSIL_CLIENT_RUNTIME_UTF8_H_

#include <string_view>

namespace tepsil {

// True when `bytes` is valid UTF-8 as RFC 3629 defines it: no overlong
// forms, no encoded surrogates, nothing above U+10FFFF.  ASCII is passed
// over many bytes at a time.
bool IsValidUtf8(std::string_view bytes);

}  // namespace tepsil

#endif  // TEPSIL_CLIENT_RUNTIME_UTF8_H_
