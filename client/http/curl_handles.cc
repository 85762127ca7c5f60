#include "client/http/curl_handles.h"

#include <openssl/crypto.h>

#include <cstdlib>
#include <mutex>

#include "client/http/library_allocation.h"

namespace tepsil::http {

CURLcode InitCurlOnce() {
  static std::once_flag once;
  static CURLcode outcome = CURLE_OK;
  // Never cleaned up: other threads of the process may still hold handles
  // when it exits, and the process ends soon after anyway.  For the same
  // reason OpenSSL is told not to free its tables at exit, which it would
  // otherwise do from an exit handler at about 4% of a small post's
  // processor time.  This must be OpenSSL's first initialisation, which
  // decides; should it fail, OpenSSL stays failed and so does
  // curl_global_init, whose outcome is the one reported.
  //
  // The allocation functions go first: OpenSSL takes them only before its
  // first allocation, and nothing of the program uses OpenSSL before
  // libcurl is started.
  //
  // OpenSSL's first initialisation also decides that no configuration
  // file is read: OPENSSL_CONF (or the system's openssl.cnf) could
  // otherwise change what is offered, load engines and providers, or log.
  // libcurl asks for the file again, in vain once this has run.
  //
  // libcurl opens the file named by SSLKEYLOGFILE as it starts, to append
  // TLS secrets to it; the variable is dropped first, so that file is
  // neither made nor written.
  std::call_once(once, [] {
    RouteOpenSslAllocations();
    OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT | OPENSSL_INIT_NO_LOAD_CONFIG, nullptr);
    unsetenv("SSLKEYLOGFILE");
    outcome = InitCurlWithFatalAllocations(CURL_GLOBAL_DEFAULT);
  });
  return outcome;
}

bool HeaderList::Append(const std::string& line) noexcept {
  curl_slist* longer = curl_slist_append(list_.get(), line.c_str());
  if (!longer) return false;
  // `longer` is the same list, grown, or a new one when it was empty: the
  // owner takes it without freeing the old head.
  static_cast<void>(list_.release());
  list_.reset(longer);
  return true;
}

CURLUcode UrlHandle::Get(CURLUPart part, std::string& out, unsigned int flags) const {
  char* text = nullptr;
  CURLUcode code = curl_url_get(get(), part, &text, flags);
  if (code == CURLUE_OK) {
    out.assign(text);
    curl_free(text);
  }
  return code;
}

}  // namespace tepsil::http
