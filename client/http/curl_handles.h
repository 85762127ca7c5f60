// Move-only owners of libcurl's handles, so that every path out of the
// client releases them exactly once.
#ifndef TEPSIL_CLIENT_HTTP_CURL_HANDLES_H_
#define TEPSIL_CLIENT_HTTP_CURL_HANDLES_H_

#include <curl/curl.h>

#include <string>
#include <string_view>
#include <utility>

namespace tepsil::http {

// Initialises libcurl once per process; later calls return the first
// outcome.  Returns CURLE_OK or the failure of curl_global_init.  Neither
// libcurl nor OpenSSL is cleaned up when the process exits.  From then on
// both libraries allocate through library_allocation.h, OpenSSL reads no
// configuration file, and SSLKEYLOGFILE is gone from the environment.
CURLcode InitCurlOnce();

// Owner of a CURL* easy handle.  The handle must not be in a multi handle
// when this is destroyed; a Transfer sees to that for its own.
class EasyHandle {
 public:
  EasyHandle() noexcept = default;
  explicit EasyHandle(CURL* handle) noexcept : handle_(handle) {}
  EasyHandle(EasyHandle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  EasyHandle& operator=(EasyHandle&& other) noexcept;
  EasyHandle(const EasyHandle&) = delete;
  EasyHandle& operator=(const EasyHandle&) = delete;
  ~EasyHandle();

  // A fresh handle, or an empty owner when libcurl is out of memory.
  static EasyHandle Create() noexcept { return EasyHandle(curl_easy_init()); }

  CURL* get() const noexcept { return handle_; }
  explicit operator bool() const noexcept { return handle_ != nullptr; }

 private:
  CURL* handle_ = nullptr;
};

// Owner of a CURLM* multi handle; it holds the connection cache that
// redirect hops share.
class MultiHandle {
 public:
  MultiHandle() noexcept = default;
  explicit MultiHandle(CURLM* handle) noexcept : handle_(handle) {}
  MultiHandle(MultiHandle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  MultiHandle& operator=(MultiHandle&& other) noexcept;
  MultiHandle(const MultiHandle&) = delete;
  MultiHandle& operator=(const MultiHandle&) = delete;
  ~MultiHandle();

  static MultiHandle Create() noexcept { return MultiHandle(curl_multi_init()); }

  CURLM* get() const noexcept { return handle_; }
  explicit operator bool() const noexcept { return handle_ != nullptr; }

 private:
  CURLM* handle_ = nullptr;
};

// Owner of a curl_slist, built by appending lines.
class HeaderList {
 public:
  HeaderList() noexcept = default;
  HeaderList(HeaderList&& other) noexcept : list_(std::exchange(other.list_, nullptr)) {}
  HeaderList& operator=(HeaderList&& other) noexcept;
  HeaderList(const HeaderList&) = delete;
  HeaderList& operator=(const HeaderList&) = delete;
  ~HeaderList();

  // Appends a copy of `line`; false when libcurl is out of memory (the
  // list is then unchanged).
  [[nodiscard]] bool Append(const std::string& line) noexcept;

  curl_slist* get() const noexcept { return list_; }

 private:
  curl_slist* list_ = nullptr;
};

// Owner of a CURLU* URL handle.
class UrlHandle {
 public:
  UrlHandle() noexcept = default;
  explicit UrlHandle(CURLU* handle) noexcept : handle_(handle) {}
  UrlHandle(UrlHandle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  UrlHandle& operator=(UrlHandle&& other) noexcept;
  UrlHandle(const UrlHandle&) = delete;
  UrlHandle& operator=(const UrlHandle&) = delete;
  ~UrlHandle();

  static UrlHandle Create() noexcept { return UrlHandle(curl_url()); }
  // A copy of this handle's URL, or an empty owner when out of memory.
  UrlHandle Duplicate() const noexcept { return UrlHandle(handle_ ? curl_url_dup(handle_) : nullptr); }

  CURLU* get() const noexcept { return handle_; }
  explicit operator bool() const noexcept { return handle_ != nullptr; }

  // The text of `part`, or CURLUE_* failure; `flags` as for curl_url_get.
  CURLUcode Get(CURLUPart part, std::string& out, unsigned int flags = 0) const;

 private:
  CURLU* handle_ = nullptr;
};

}  // namespace tepsil::http

#endif  // TEPSIL_CLIENT_HTTP_CURL_HANDLES_H_
