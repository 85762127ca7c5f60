// The vector UTF-8 checks, one per instruction set; utf8.cc chooses
// among them while running.  Each is exactly IsValidUtf8 (utf8.h) and may
// be called only where the processor has its instructions.
#ifndef TEPSIL_CLIENT_RUNTIME_UTF8_BY_ISA_H_
#define TEPSIL_CLIENT_RUNTIME_UTF8_BY_ISA_H_

#include <cstddef>

namespace tepsil::utf8_lookup {

#if defined(__x86_64__)
bool IsValidUtf8Avx2(const unsigned char* bytes, std::size_t length);
bool IsValidUtf8Avx512(const unsigned char* bytes, std::size_t length);
#endif

}  // namespace tepsil::utf8_lookup

#endif  // TEPSIL_CLIENT_RUNTIME_UTF8_BY_ISA_H_
