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

// Owner of a CURL* easy handle.  The handle must not be in a multi handle
// when this is destroyed; a Transfer sees to that for its own.
class EasyHandle {
 public:
  EasyHandle() noexcept = default;
  explicit EasyHandle(CURL* handle) noexcept : handle_(handle) {}

  // A fresh handle, or an empty owner when libcurl is out of memory.
  static EasyHandle Create() noexcept { return EasyHandle(curl_easy_init()); }

  CURL* get() const noexcept { return handle_.get(); }
  explicit operator bool() const noexcept { return handle_ != nullptr; }

 private:
  std::unique_ptr<CURL, CurlFree<&curl_easy_cleanup>> handle_;
};

// Owner of a CURLM* multi handle; it holds the connection cache that
// redirect hops share.
class MultiHandle {
 public:
  MultiHandle() noexcept = default;
  explicit MultiHandle(CURLM* handle) noexcept : handle_(handle) {}

  static MultiHandle Create() noexcept { return MultiHandle(curl_multi_init()); }

  CURLM* get() const noexcept { return handle_.get(); }
  explicit operator bool() const noexcept { return handle_ != nullptr; }

 private:
  std::unique_ptr<CURLM, CurlFree<&curl_multi_cleanup>> handle_;
};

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

// Owner of a CURLU* URL handle.
class UrlHandle {
 public:
  UrlHandle() noexcept = default;
  explicit UrlHandle(CURLU* handle) noexcept : handle_(handle) {}

  static UrlHandle Create() noexcept { return UrlHandle(curl_url()); }
  // A copy of this handle's URL, or an empty owner when out of memory.
  UrlHandle Duplicate() const noexcept { return UrlHandle(handle_ ? curl_url_dup(handle_.get()) : nullptr); }

  CURLU* get() const noexcept { return handle_.get(); }
  explicit operator bool() const noexcept { return handle_ != nullptr; }

  // The text of `part`, or CURLUE_* failure; `flags` as for curl_url_get.
  CURLUcode Get(CURLUPart part, std::string& out, unsigned int flags = 0) const;

 private:
  std::unique_ptr<CURLU, CurlFree<&curl_url_cleanup>> handle_;
};

}  // namespace tepsil::http

#endif  // TEPSIL_CLIENT_HTTP_CURL_HANDLES_H_
