#include "client/http/proxy.h"

#include <algorithm>
#include <utility>

#include "client/http/no_proxy.h"
#include "client/http/url_text.h"

namespace tepsil::http {
namespace {

constexpr std::string_view kSchemeSeparator = "://";

// The parts of "scheme://[userinfo@]host[:port][/...]" this unit needs.
struct Authority {
  std::string userinfo;  // as written; empty when absent
  std::string host;      // lower case; IPv6 without brackets
  bool host_is_ipv6 = false;
  std::optional<int> port;  // nullopt when absent or empty
};

// Parses the authority at the start of `rest` (the text after "://").
// `strict_host` also demands a usable host name or address, as a proxy
// must have; a request URL is only read for its host, leniently.
std::optional<Authority> ParseAuthority(std::string_view rest, bool strict_host) {
  const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  Authority parts;
  std::string_view host_port = authority;
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
    parts.userinfo = std::string(authority.substr(0, at));
    host_port = authority.substr(at + 1);
  }

  std::string_view host;
  std::string_view after_host;
  if (!host_port.empty() && host_port[0] == '[') {
    const std::size_t close = host_port.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    host = host_port.substr(1, close - 1);
    after_host = host_port.substr(close + 1);
    std::optional<IpAddress> address = ParseIp(host);
    if (!address || address->family != AF_INET6) return std::nullopt;
    parts.host_is_ipv6 = true;
  } else {
    const std::size_t colon = host_port.find(':');
    host = host_port.substr(0, colon);
    after_host = colon == std::string_view::npos ? std::string_view() : host_port.substr(colon);
    if (strict_host) {
      const bool name_characters_only = std::all_of(host.begin(), host.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte >= 0x80 || IsAsciiLetterOrDigit(c) || c == '-' || c == '_' || c == '.';
      });
      if (!name_characters_only) return std::nullopt;
    }
  }
  if (host.empty()) return std::nullopt;
  parts.host = AsciiLower(host);

  if (!after_host.empty()) {
    if (after_host[0] != ':') return std::nullopt;
    const std::string_view digits = after_host.substr(1);
    if (!digits.empty()) {  // "host:" is the same as "host"
      parts.port = ParsePort(digits);
      if (!parts.port) return std::nullopt;
    }
  }
  return parts;
}

struct ProxyScheme {
  std::string_view name;
  int default_port;
};

constexpr ProxyScheme kProxySchemes[] = {
    {"http", 80}, {"https", 443}, {"socks4", 1080}, {"socks4a", 1080}, {"socks5", 1080}, {"socks5h", 1080},
};

// `value` as a CURLOPT_PROXY string, or nullopt when it cannot be used.
std::optional<std::string> NormalizeProxy(std::string_view value) {
  const bool has_blank_or_control = std::any_of(value.begin(), value.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte <= 0x20 || byte == 0x7F;
  });
  if (value.empty() || has_blank_or_control) return std::nullopt;

  std::string scheme = "http";
  std::string_view rest = value;
  if (const std::size_t separator = value.find(kSchemeSeparator); separator != std::string_view::npos) {
    if (!IsSchemeText(value.substr(0, separator))) return std::nullopt;
    scheme = AsciiLower(value.substr(0, separator));
    rest = value.substr(separator + kSchemeSeparator.size());
  }
  const auto known = std::find_if(std::begin(kProxySchemes), std::end(kProxySchemes),
                                   [&](const ProxyScheme& s) { return s.name == scheme; });
  if (known == std::end(kProxySchemes)) return std::nullopt;

  std::optional<Authority> parts = ParseAuthority(rest, /*strict_host=*/true);
  if (!parts) return std::nullopt;

  std::string normalized = scheme;
  normalized += kSchemeSeparator;
  if (!parts->userinfo.empty()) {
    // An "@" inside the password was written bare; escape it so that the
    // host still starts after the last one when libcurl splits the URL.
    for (char c : parts->userinfo) {
      if (c == '@') {
        normalized += "%40";
      } else {
        normalized += c;
      }
    }
    normalized += '@';
  }
  if (parts->host_is_ipv6) {
    normalized.append("[").append(parts->host).append("]");
  } else {
    normalized += parts->host;
  }
  normalized.append(":").append(std::to_string(parts->port.value_or(known->default_port)));
  return normalized;
}

// What of the request URL decides its proxy.
struct Target {
  bool https = false;
  NoProxyTarget destination;
};

// nullopt when the URL is neither http nor https.
std::optional<Target> ParseTarget(std::string_view url) {
  const std::size_t separator = url.find(kSchemeSeparator);
  if (separator == std::string_view::npos) return std::nullopt;
  const std::string scheme = AsciiLower(url.substr(0, separator));
  if (scheme != "https" && scheme != "http") return std::nullopt;
  Target target;
  target.https = scheme == "https";
  target.destination.port = target.https ? 443 : 80;
  if (std::optional<Authority> parts = ParseAuthority(url.substr(separator + kSchemeSeparator.size()),
                                                      /*strict_host=*/false)) {
    target.destination.host = std::move(parts->host);
    if (parts->port) target.destination.port = *parts->port;
  }
  return target;
}

// The usable proxy named by the variable pair `upper_name`, if any.
std::optional<std::string> ProxyFromVariable(const Environment& env, std::string_view upper_name) {
  const std::optional<std::string> value = GetTextUpperFirst(env, upper_name);
  if (!value) return std::nullopt;
  return NormalizeProxy(*value);
}

}  // namespace

std::optional<std::string> ProxyForUrl(const Environment& env, std::string_view url) {
  if (env.Get("REQUEST_METHOD")) return std::nullopt;
  const std::optional<Target> target = ParseTarget(url);
  if (!target) return std::nullopt;

  std::optional<std::string> proxy = ProxyFromVariable(env, target->https ? "HTTPS_PROXY" : "HTTP_PROXY");
  if (!proxy) proxy = ProxyFromVariable(env, "ALL_PROXY");
  if (!proxy) return std::nullopt;

  if (const std::optional<std::string> no_proxy = GetTextUpperFirst(env, "NO_PROXY");
      no_proxy && MatchesNoProxy(*no_proxy, target->destination))
    return std::nullopt;
  return proxy;
}

}  // namespace tepsil::http
