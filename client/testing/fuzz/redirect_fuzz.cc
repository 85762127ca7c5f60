// Fuzz target over the redirect decision: where a Location sends the next
// hop.  The input is an optional first line, resolved against the create
// endpoint to make the base (as an earlier hop would have), then the
// Location bytes.  Besides crashes and sanitizer reports, it stops on any
// target that a hop could not use as it stands: a URL that AuthorityOf or
// libcurl refuses, one that still holds user info, a fragment or a byte to
// escape, one that resolves to something else when resolved again, or a
// URL handed out with a decision that follows nowhere.
#include <curl/curl.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "client/http/curl_handles.h"
#include "client/http/redirect.h"
#include "client/http/request_head.h"

namespace {

constexpr std::string_view kEndpoint = "https://tepsil.example/api/tepsil";

[[noreturn]] void Broken(const char* what, std::string_view url) {
  std::fprintf(stderr, "redirect decision broken: %s: [%.*s]\n", what, static_cast<int>(url.size()), url.data());
  std::abort();
}

// Checks the decision for a Location met on the hop to `base`.
void Check(std::string_view base, const tepsil::http::LocationTarget& target) {
  using Kind = tepsil::http::LocationTarget::Kind;
  const std::string& url = target.url;
  if (target.kind != Kind::kUrl) {
    if (!url.empty()) Broken("a URL without a hop to it", url);
    return;
  }
  if (!url.starts_with("http://") && !url.starts_with("https://")) Broken("neither http nor https", url);
  for (char c : url)
    if (c <= 0x20 || c >= 0x7f) Broken("a byte left unescaped", url);
  if (url.find('#') != std::string::npos) Broken("a fragment", url);
  if (!tepsil::http::AuthorityOf(url)) Broken("AuthorityOf refuses it", url);

  // libcurl reads CURLOPT_URL with these flags, and a stricter parse must
  // agree on every part that could carry credentials.
  for (unsigned int flags : {0u, unsigned{CURLU_GUESS_SCHEME | CURLU_NON_SUPPORT_SCHEME | CURLU_DISALLOW_USER}}) {
    tepsil::http::UrlHandle handle = tepsil::http::UrlHandle::Create();
    if (!handle) std::abort();
    if (curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), flags) != CURLUE_OK) Broken("libcurl refuses it", url);
    std::string part;
    if (handle.Get(CURLUPART_USER, part) != CURLUE_NO_USER) Broken("user info", url);
    if (handle.Get(CURLUPART_PASSWORD, part) != CURLUE_NO_PASSWORD) Broken("a password", url);
    if (handle.Get(CURLUPART_FRAGMENT, part) != CURLUE_NO_FRAGMENT) Broken("a fragment part", url);
    if (handle.Get(CURLUPART_URL, part) != CURLUE_OK || part != url) Broken("libcurl reads another URL", url);
  }

  // Followed again, from its own hop or any other, it goes nowhere else.
  for (std::string_view from : {base, std::string_view(url)}) {
    tepsil::http::LocationTarget again = tepsil::http::ResolveLocation(from, url);
    if (again.kind != Kind::kUrl || again.url != url) Broken("resolving it again changes it", url);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string base(kEndpoint);
  if (const std::size_t newline = input.find('\n'); newline != std::string_view::npos) {
    tepsil::http::LocationTarget first = tepsil::http::ResolveLocation(kEndpoint, input.substr(0, newline));
    Check(kEndpoint, first);
    if (first.kind == tepsil::http::LocationTarget::Kind::kUrl) base = first.url;
    input.remove_prefix(newline + 1);
  }
  Check(base, tepsil::http::ResolveLocation(base, input));
  return 0;
}
