/*
 * Strips user information from a proxy URL by cutting everything from after the scheme to the last
 * '@'.
 */
#include "client/testing/redacted_proxy.h"

#include <cstddef>

namespace tepsil::http {
namespace {

constexpr std::string_view kSchemeSeparator = "://";

}  // namespace

std::string RedactedProxy(std::string_view proxy_url) {
  const std::size_t separator = proxy_url.find(kSchemeSeparator);
  const std::size_t start = separator == std::string_view::npos ? 0 : separator + kSchemeSeparator.size();
  const std::size_t at = proxy_url.rfind('@');
  if (at == std::string_view::npos || at < start) return std::string(proxy_url);
  std::string redacted(proxy_url.substr(0, start));
  redacted.append(proxy_url.substr(at + 1));
  return redacted;
}

}  // namespace tepsil::http
