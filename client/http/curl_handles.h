// Move-only owners of libcurl's handles, so that every path out of the
// client releases them exactly once.  Each is a std::unique_ptr with the
// matching libcurl release function, plus what its callers need.
#ifndef TEPSIL_CLIENT_HTTP_CURL_HANDLES_H_
#define TEPSIL_CLIENT_HTTP_CURL_HANDLES_H_

#include <curl/curl.h>

#include <memory>
#include <string>
#include <string_view>

namespace tepsil::http {

// Initialises libcurl once per process; later calls return the first
// outcome.  Returns CURLE_OK or the failure of curl_global_init.  Neither
// libcurl nor OpenSSL is cleaned up when the process exits.  From then on
// both libraries allocate through library_allocation.h, OpenSSL reads no
// configuration file, and SSLKEYLOGFILE is gone from the environment.
CURLcode InitCurlOnce();

// A deleter that hands a libcurl object back through `Free`; unique_ptr
// calls it only for a non-null one.
template <auto Free>
struct CurlFree {
  template <typename Object>
  void operator()(Object* object) const noexcept {
    Free(object);
  }
};

// Owner of a libcurl object of type `Handle` that `Make` creates and
// `Free` releases.
template <typename Handle, auto Make, auto Free>
class CurlOwner {
 public:
  CurlOwner() noexcept = default;
  explicit CurlOwner(Handle* handle) noexcept : handle_(handle) {}

  // A fresh object, or an empty owner when libcurl is out of memory.
  static CurlOwner Create() noexcept { return CurlOwner(Make()); }

  Handle* get() const noexcept { return handle_.get(); }
  explicit operator bool() const noexcept { return handle_ != nullptr; }

 private:
  std::unique_ptr<Handle, CurlFree<Free>> handle_;
};

// Owner of a CURL* easy handle.  The handle must not be in a multi handle
// when this is destroyed; a Transfer sees to that for its own.
using EasyHandle = CurlOwner<CURL, &curl_easy_init, &curl_easy_cleanup>;

// Owner of a CURLM* multi handle; it holds the connection cache that
// redirect hops share.
using MultiHandle = CurlOwner<CURLM, &curl_multi_init, &curl_multi_cleanup>;

// Owner of a curl_slist, built by appending lines.
class HeaderList {
 public:
  HeaderList() noexcept = default;

  // Appends a copy of `line`; false when libcurl is out of memory (the
  // list is then unchanged).
  [[nodiscard]] bool Append(const std::string& line) noexcept;

  curl_slist* get() const noexcept { return list_.get(); }

 private:
  std::unique_ptr<curl_slist, CurlFree<&curl_slist_free_all>> list_;
};

// Owner of a CURLU* URL handle, which also reads the handle's parts.
class UrlHandle : public CurlOwner<CURLU, &curl_url, &curl_url_cleanup> {
 public:
  using CurlOwner::CurlOwner;

  // As CurlOwner::Create, for this type.
  static UrlHandle Create() noexcept { return UrlHandle(curl_url()); }

  // The text of `part`, or CURLUE_* failure; `flags` as for curl_url_get.
  CURLUcode Get(CURLUPart part, std::string& out, unsigned int flags = 0) const;
};

}  // namespace tepsil::http

#endif  // TEPSIL_CLIENT_HTTP_CURL_HANDLES_H_
