#include "client/http/redirect.h"

#include <algorithm>
#include <cctype>

#include "client/http/curl_handles.h"

namespace tepsil::http {

RedirectAction RedirectActionFor(int status, std::string_view method) {
  switch (status) {
    case 301:
    case 302:
      return method == "POST" ? RedirectAction::kGetWithoutBody : RedirectAction::kRepeat;
    case 303:
      return method == "HEAD" ? RedirectAction::kRepeat : RedirectAction::kGetWithoutBody;
    case 307:
    case 308:
      return RedirectAction::kRepeat;
    default:
      return RedirectAction::kNone;
  }
}

void DropBodyHeaders(std::vector<std::pair<std::string, std::string>>& headers) {
  std::erase_if(headers, [](const auto& header) {
    const std::string& name = header.first;
    return name == "content-type" || name == "content-length" || name == "content-encoding" ||
           name == "transfer-encoding";
  });
}

LocationTarget ResolveLocation(std::string_view base_url, std::string_view location) {
  LocationTarget target;
  // A header value that is not plain text cannot name a URL.
  bool plain = std::all_of(location.begin(), location.end(), [](char c) {
    return c == '\t' || (c >= 0x20 && c <= 0x7e);
  });
  if (!plain || location.empty()) return target;

  // Any "scheme:" prefix makes an absolute URL, even when libcurl's parser
  // would not take the rest ("mailto:x").
  std::size_t colon = location.find(':');
  if (colon != std::string_view::npos && colon > 0 && std::isalpha(static_cast<unsigned char>(location[0])) &&
      std::all_of(location.begin(), location.begin() + colon, [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
      })) {
    std::string scheme(location.substr(0, colon));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
    if (scheme != "http" && scheme != "https") {
      target.kind = LocationTarget::Kind::kSchemeNotAllowed;
      target.url = location;
      return target;
    }
  }

  UrlHandle url = UrlHandle::Create();
  if (!url) return target;
  if (curl_url_set(url.get(), CURLUPART_URL, std::string(base_url).c_str(), 0) != CURLUE_OK) return target;
  // Setting a URL on a handle that holds one resolves it relative to that.
  const unsigned int flags = CURLU_NON_SUPPORT_SCHEME | CURLU_ALLOW_SPACE | CURLU_URLENCODE;
  if (curl_url_set(url.get(), CURLUPART_URL, std::string(location).c_str(), flags) != CURLUE_OK) return target;

  std::string scheme;
  if (url.Get(CURLUPART_SCHEME, scheme) != CURLUE_OK) return target;
  if (url.Get(CURLUPART_URL, target.url) != CURLUE_OK) return target;
  target.kind = (scheme == "http" || scheme == "https") ? LocationTarget::Kind::kUrl
                                                        : LocationTarget::Kind::kSchemeNotAllowed;
  return target;
}

}  // namespace tepsil::http
