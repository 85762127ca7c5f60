// The UTF-8 check shared by the stdin reader, the response reader and the
// environment lookups.
#ifndef TEPSIL_CLIENT_RUNTIME_UTF8_H_
#define TEPSIL_CLIENT_RUNTIME_UTF8_H_

#include <string_view>
#include <vector>

namespace tepsil {

// True when `bytes` is valid UTF-8 as RFC 3629 defines it: no overlong
// forms, no encoded surrogates, nothing above U+10FFFF.  Uses the widest
// vector checker the processor has.
bool IsValidUtf8(std::string_view bytes);

// The checkers IsValidUtf8 chooses from; each gives the same answer.
enum class Utf8Checker {
  kScalar,  // byte by byte, ASCII many bytes at a time; every processor
  kAvx2,    // table look-ups, 32 bytes at a time
  kAvx512,  // the same, 64 bytes at a time (AVX-512 F and BW)
};

// The checkers this processor can run, narrowest first.
std::vector<Utf8Checker> AvailableUtf8Checkers();

// IsValidUtf8 by `checker`, which must be one of AvailableUtf8Checkers().
bool IsValidUtf8With(Utf8Checker checker, std::string_view bytes);

}  // namespace tepsil

#endif  // TEPSIL_CLIENT_RUNTIME_UTF8_H_
