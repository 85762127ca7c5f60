#include "client/http/proxy.h"

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "client/http/url_text.h"

namespace tepsil::http {
namespace {

constexpr std::string_view kSchemeSeparator = "://";

// An IP address in network byte order: 4 bytes for IPv4, 16 for IPv6.
struct IpAddress {
  int family = 0;
  std::array<unsigned char, 16> bytes{};

  std::size_t size() const { return family == AF_INET ? 4 : 16; }
};

// Strict dotted-quad IPv4, or IPv6 without brackets or zone.
std::optional<IpAddress> ParseIp(std::string_view text) {
  if (text.empty() || text.size() > 64) return std::nullopt;
  const std::string terminated(text);
  IpAddress address;
  for (int family : {AF_INET, AF_INET6}) {
    if (inet_pton(family, terminated.c_str(), address.bytes.data()) == 1) {
      address.family = family;
      return address;
    }
  }
  return std::nullopt;
}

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

// What of the request URL the exceptions are matched against.
struct Target {
  bool https = false;
  std::optional<std::string> host;  // nullopt when the URL has no readable host
  std::optional<IpAddress> address; // set when the host is an IP literal
  int port = 0;
};

std::string_view WithoutFinalDot(std::string_view name) {
  if (!name.empty() && name.back() == '.') name.remove_suffix(1);
  return name;
}

// nullopt when the URL is neither http nor https.
std::optional<Target> ParseTarget(std::string_view url) {
  const std::size_t separator = url.find(kSchemeSeparator);
  if (separator == std::string_view::npos) return std::nullopt;
  const std::string scheme = AsciiLower(url.substr(0, separator));
  if (scheme != "https" && scheme != "http") return std::nullopt;
  Target target;
  target.https = scheme == "https";
  target.port = target.https ? 443 : 80;
  if (std::optional<Authority> parts = ParseAuthority(url.substr(separator + kSchemeSeparator.size()),
                                                      /*strict_host=*/false)) {
    target.address = ParseIp(parts->host);
    target.host = target.address ? parts->host : std::string(WithoutFinalDot(parts->host));
    if (parts->port) target.port = *parts->port;
  }
  return target;
}

bool InCidrRange(const IpAddress& address, const IpAddress& network, int bits) {
  const int whole_bytes = bits / 8;
  if (std::memcmp(address.bytes.data(), network.bytes.data(), static_cast<std::size_t>(whole_bytes)) != 0)
    return false;
  const int rest_bits = bits % 8;
  if (rest_bits == 0) return true;
  const auto mask = static_cast<unsigned char>(0xFF << (8 - rest_bits));
  return (address.bytes[whole_bytes] & mask) == (network.bytes[whole_bytes] & mask);
}

bool EntryMatches(std::string_view entry, const Target& target) {
  if (entry == "*") return true;
  if (!target.host) return false;

  // Split off an optional port: "[v6]:port" or "name:port"; a bare IPv6
  // address has several colons and no port.
  std::string_view host = entry;
  std::string_view port_text;
  if (entry[0] == '[') {
    const std::size_t close = entry.find(']');
    if (close == std::string_view::npos) return false;
    host = entry.substr(1, close - 1);
    const std::string_view after = entry.substr(close + 1);
    if (!after.empty()) {
      if (after[0] != ':') return false;
      port_text = after.substr(1);
      if (port_text.empty()) return false;
    }
  } else if (std::count(entry.begin(), entry.end(), ':') == 1) {
    const std::size_t colon = entry.find(':');
    host = entry.substr(0, colon);
    port_text = entry.substr(colon + 1);
    if (port_text.empty()) return false;
  }
  if (!port_text.empty()) {
    const std::optional<int> port = ParsePort(port_text);
    if (!port || *port != target.port) return false;
  }

  const std::size_t slash = host.find('/');
  if (target.address) {
    const std::optional<IpAddress> listed = ParseIp(host.substr(0, slash));
    if (!listed || listed->family != target.address->family) return false;
    if (slash == std::string_view::npos) return listed->bytes == target.address->bytes;
    const std::string_view bits_text = host.substr(slash + 1);
    const int max_bits = static_cast<int>(listed->size() * 8);
    if (bits_text.empty() || bits_text.size() > 3 ||
        !std::all_of(bits_text.begin(), bits_text.end(), IsAsciiDigit))
      return false;
    const int bits = std::stoi(std::string(bits_text));
    return bits <= max_bits && InCidrRange(*target.address, *listed, bits);
  }

  if (slash != std::string_view::npos || ParseIp(host)) return false;
  if (host.starts_with("*.")) {
    host.remove_prefix(2);
  } else if (host.starts_with(".")) {
    host.remove_prefix(1);
  }
  const std::string domain = AsciiLower(WithoutFinalDot(host));
  if (domain.empty()) return false;
  const std::string_view name = *target.host;
  if (name == domain) return true;
  return name.size() > domain.size() && name.ends_with(domain) && name[name.size() - domain.size() - 1] == '.';
}

// Whether an entry of the comma-separated `no_proxy` list covers
// `target`, which then goes direct.
bool MatchesNoProxy(std::string_view no_proxy, const Target& target) {
  while (true) {
    const std::size_t comma = no_proxy.find(',');
    std::string_view entry = no_proxy.substr(0, comma);
    const std::size_t first = entry.find_first_not_of(" \t");
    if (first != std::string_view::npos) {
      entry = entry.substr(first, entry.find_last_not_of(" \t") - first + 1);
      if (EntryMatches(entry, target)) return true;
    }
    if (comma == std::string_view::npos) return false;
    no_proxy.remove_prefix(comma + 1);
  }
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
      no_proxy && MatchesNoProxy(*no_proxy, *target))
    return std::nullopt;
  return proxy;
}

}  // namespace tepsil::http
