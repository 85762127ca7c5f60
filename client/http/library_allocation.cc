#include "client/http/library_allocation.h"

#include <openssl/crypto.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "client/runtime/allocation.h"

namespace tepsil::http {
namespace {

// `memory` as the C library returned it for a request of `size` bytes.
void* Checked(void* memory, std::size_t size) noexcept {
  if (memory == nullptr && size != 0) FatalAllocationFailure(size);
  return memory;
}

// libcurl: its functions have the C library's contracts.

void* CurlMalloc(std::size_t size) { return Checked(std::malloc(size), size); }

void CurlFree(void* memory) { std::free(memory); }

void* CurlRealloc(void* memory, std::size_t size) { return Checked(std::realloc(memory, size), size); }

char* CurlStrdup(const char* text) {
  const std::size_t size = std::strlen(text) + 1;
  auto* copy = static_cast<char*>(CurlMalloc(size));
  std::memcpy(copy, text, size);
  return copy;
}

void* CurlCalloc(std::size_t count, std::size_t size) {
  void* memory = std::calloc(count, size);
  if (memory == nullptr && count != 0 && size != 0) {
    std::size_t total = 0;
    // A product too large to be asked for shows as the largest size.
    if (__builtin_mul_overflow(count, size, &total)) total = SIZE_MAX;
    FatalAllocationFailure(total);
  }
  return memory;
}

// OpenSSL: a request for zero bytes gives null, and a reallocation to
// zero bytes frees, as OpenSSL's own functions do.

void* OpenSslMalloc(std::size_t size, const char*, int) {
  return size == 0 ? nullptr : Checked(std::malloc(size), size);
}

void* OpenSslRealloc(void* memory, std::size_t size, const char*, int) {
  if (size == 0) {
    std::free(memory);
    return nullptr;
  }
  return Checked(std::realloc(memory, size), size);
}

void OpenSslFree(void* memory, const char*, int) { std::free(memory); }

}  // namespace

bool RouteOpenSslAllocations() noexcept {
  return CRYPTO_set_mem_functions(&OpenSslMalloc, &OpenSslRealloc, &OpenSslFree) == 1;
}

CURLcode InitCurlWithFatalAllocations(long flags) noexcept {
  return curl_global_init_mem(flags, &CurlMalloc, &CurlFree, &CurlRealloc, &CurlStrdup, &CurlCalloc);
}

}  // namespace tepsil::http
