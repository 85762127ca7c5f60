// The memory libcurl and OpenSSL ask for goes through functions of the
// program's, so that a request the C library cannot satisfy ends the
// process in the fatal allocation failure (FatalAllocationFailure) instead
// of becoming an error deep inside a library.  A request for zero bytes
// keeps each library's own contract and is never fatal.
#ifndef TEPSIL_CLIENT_HTTP_LIBRARY_ALLOCATION_H_
#define TEPSIL_CLIENT_HTTP_LIBRARY_ALLOCATION_H_

#include <curl/curl.h>

namespace tepsil::http {

// Installs the functions for OpenSSL.  OpenSSL takes them only before its
// first allocation in the process; false when that has passed.
bool RouteOpenSslAllocations() noexcept;

// curl_global_init(flags) with the functions installed for libcurl.
CURLcode InitCurlWithFatalAllocations(long flags) noexcept;

}  // namespace tepsil::http

#endif  // TEPSIL_CLIENT_HTTP_LIBRARY_ALLOCATION_H_
