#include "client/http/redirect.h"

#include <algorithm>
#include <optional>
#include <string>

#include "client/http/curl_handles.h"
#include "client/http/request_head.h"
#include "client/http/url_text.h"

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

namespace {

bool IsSlash(char c) { return c == '/' || c == '\\'; }

bool StartsWithTwoSlashes(std::string_view text) { return text.size() >= 2 && IsSlash(text[0]) && IsSlash(text[1]); }

bool EqualsNoCase(std::string_view text, std::string_view lower) {
  return text.size() == lower.size() && std::equal(text.begin(), text.end(), lower.begin(),
                                                   [](char a, char b) { return AsciiLower(a) == b; });
}

// The scheme of an absolute URL, lower-cased; empty for a relative one.
std::string SchemeOf(std::string_view text) {
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos || !IsSchemeText(text.substr(0, colon))) return {};
  return AsciiLower(text.substr(0, colon));
}

// Bytes for which a path or a query has no place, so that they travel
// percent-encoded: controls, blanks, DEL, every byte of a non-ASCII
// character, and the few ASCII marks below.  A query keeps "`", "{" and "}"
// as they are but not "'".
bool EscapedInPath(unsigned char c) {
  return c <= 0x20 || c >= 0x7f || c == '"' || c == '<' || c == '>' || c == '`' || c == '{' || c == '}';
}
bool EscapedInQuery(unsigned char c) {
  return c <= 0x20 || c >= 0x7f || c == '"' || c == '<' || c == '>' || c == '\'';
}

void AppendEscaped(std::string& out, std::string_view text, bool (*escaped)(unsigned char)) {
  static constexpr char kHexDigits[] = "0123456789ABCDEF";
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (escaped(byte)) {
      out += '%';
      out += kHexDigits[byte >> 4];
      out += kHexDigits[byte & 0xf];
    } else {
      out += c;
    }
  }
}

// A path with its unfit bytes escaped.  The escaped spellings of the "."
// and ".." segments count as the dots themselves, so that they go away
// like them when the path is resolved.
std::string EscapedPath(std::string_view path) {
  std::string out;
  out.reserve(path.size());
  for (std::size_t start = 0;;) {
    const std::size_t slash = path.find('/', start);
    std::string_view segment = path.substr(start, slash == std::string_view::npos ? slash : slash - start);
    if (EqualsNoCase(segment, "%2e")) {
      segment = ".";
    } else if (EqualsNoCase(segment, ".%2e") || EqualsNoCase(segment, "%2e.") || EqualsNoCase(segment, "%2e%2e")) {
      segment = "..";
    }
    AppendEscaped(out, segment, EscapedInPath);
    if (slash == std::string_view::npos) return out;
    out += '/';
    start = slash + 1;
  }
}

// The host of an authority in the form it is sent in: percent-decoded and
// lower-cased, a name of ASCII letters, digits, "-", "." and "_" or an IP
// literal in brackets.  Anything else, an internationalised name included,
// gives nothing.
std::optional<std::string> NormalHost(std::string_view text) {
  std::string host;
  if (text.starts_with('[')) {
    if (text.size() < 3 || !text.ends_with(']')) return std::nullopt;
    for (char c : text.substr(1, text.size() - 2))
      if (HexDigitValue(c) < 0 && c != ':' && c != '.') return std::nullopt;
    host.assign(text);
  } else {
    for (std::size_t i = 0; i < text.size(); ++i) {
      char c = text[i];
      if (c == '%' && i + 2 < text.size() && HexDigitValue(text[i + 1]) >= 0 &&
          HexDigitValue(text[i + 2]) >= 0) {
        c = static_cast<char>(HexDigitValue(text[i + 1]) * 16 + HexDigitValue(text[i + 2]));
        i += 2;
      }
      if (!IsAsciiLetterOrDigit(c) && c != '-' && c != '.' && c != '_') return std::nullopt;
      host += c;
    }
    if (host.empty()) return std::nullopt;
  }
  return AsciiLower(host);
}

// "host" or "host:port" from an authority: user info dropped, the port in
// decimal without leading zeros and left out when it is the scheme's
// default.  Nothing when the host or the port is not usable.
std::optional<std::string> NormalAuthority(std::string_view authority, std::string_view scheme) {
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  std::string_view host_text = authority;
  std::string_view port_text;
  const std::size_t host_end = authority.starts_with('[') ? authority.find(']') : authority.find(':');
  if (host_end != std::string_view::npos) {
    const std::size_t colon = authority[host_end] == ']' ? host_end + 1 : host_end;
    host_text = authority.substr(0, colon);
    if (colon < authority.size()) {
      if (authority[colon] != ':') return std::nullopt;
      port_text = authority.substr(colon + 1);
    }
  }
  std::optional<std::string> host = NormalHost(host_text);
  if (!host) return std::nullopt;
  if (port_text.empty()) return host;  // "host:" is the default port
  const std::optional<int> port = ParsePort(port_text);
  if (!port) return std::nullopt;
  if ((scheme == "https" && *port == 443) || (scheme == "http" && *port == 80)) return host;
  return *host + ":" + std::to_string(*port);
}

// A resolved URL that a hop can go to: http or https, visible ASCII alone
// (so that nothing in it needs escaping any more), and a host for the head.
bool IsFollowable(std::string_view url) {
  return (url.starts_with("http://") || url.starts_with("https://")) &&
         std::all_of(url.begin(), url.end(), [](char c) { return c > 0x20 && c < 0x7f; }) &&
         AuthorityOf(url).has_value();
}

// The Location value without the blanks and controls around it, the tabs
// and line breaks inside it, and its fragment, which belongs to the client
// alone and is never sent.  nullopt when it holds nothing else.
std::optional<std::string> CleanLocation(std::string_view location) {
  while (!location.empty() && static_cast<unsigned char>(location.front()) <= 0x20) location.remove_prefix(1);
  while (!location.empty() && static_cast<unsigned char>(location.back()) <= 0x20) location.remove_suffix(1);
  if (location.empty()) return std::nullopt;
  std::string text;
  text.reserve(location.size());
  for (char c : location)
    if (c != '\t' && c != '\n' && c != '\r') text += c;
  if (const std::size_t hash = text.find('#'); hash != std::string::npos) text.resize(hash);
  return text;
}

// A cleaned Location value, read for the parts it names.
struct LocationParts {
  std::string scheme;       // the target's scheme: the value's own or the base's
  bool names_host = false;  // whether an authority follows
  std::string_view rest;    // the value after its scheme and ":", if it names one
};

// Reads `text` against a base URL of scheme `base_scheme`: "https:next"
// against an https URL is relative; any other "http:" or "https:" names a
// host, with or without slashes, and so does a value that starts with two
// slashes.  nullopt when the value names any other scheme.
std::optional<LocationParts> ReadLocation(std::string_view text, std::string base_scheme) {
  LocationParts parts{std::move(base_scheme), StartsWithTwoSlashes(text), text};
  if (std::string named = SchemeOf(text); !named.empty()) {
    if (named != "http" && named != "https") return std::nullopt;
    parts.rest.remove_prefix(named.size() + 1);
    parts.names_host = named != parts.scheme || StartsWithTwoSlashes(parts.rest);
    parts.scheme = std::move(named);
  }
  return parts;
}

// The value rewritten as a reference that libcurl resolves the usual way:
// "\" read as "/" before the query, the authority (when it names one) in
// its normal form, and the bytes unfit for a path or a query escaped.
// nullopt when the host or the port is not usable.
std::optional<std::string> ReferenceFor(const LocationParts& parts) {
  const std::size_t question = parts.rest.find('?');
  std::string before_query(parts.rest.substr(0, question));
  std::replace(before_query.begin(), before_query.end(), '\\', '/');

  std::string reference;
  std::string_view path = before_query;
  if (parts.names_host) {
    std::size_t host_start = path.find_first_not_of('/');
    if (host_start == std::string_view::npos) host_start = path.size();
    const std::size_t host_end = std::min(path.find('/', host_start), path.size());
    std::optional<std::string> authority =
        NormalAuthority(path.substr(host_start, host_end - host_start), parts.scheme);
    if (!authority) return std::nullopt;
    reference = parts.scheme + "://" + *authority;
    path.remove_prefix(host_end);
    if (path.empty()) reference += '/';
  } else if (!path.empty() && path.front() != '/') {
    // Kept from being read as a scheme ("1a:b") by the resolution.
    reference = "./";
  }
  reference += EscapedPath(path);
  if (question != std::string_view::npos) {
    reference += '?';
    AppendEscaped(reference, parts.rest.substr(question + 1), EscapedInQuery);
  }
  return reference;
}

// Where `reference` leads from the URL `url` holds, with no credentials
// and no fragment; nullopt when libcurl refuses it or a hop could not go
// there.
std::optional<std::string> ResolvedUrl(const UrlHandle& url, const std::string& reference) {
  // An empty reference is the base itself.
  if (!reference.empty() && curl_url_set(url.get(), CURLUPART_URL, reference.c_str(), 0) != CURLUE_OK)
    return std::nullopt;
  // Credentials and fragments never travel with a redirect.
  for (CURLUPart part : {CURLUPART_USER, CURLUPART_PASSWORD, CURLUPART_OPTIONS, CURLUPART_FRAGMENT})
    curl_url_set(url.get(), part, nullptr, 0);

  std::string resolved;
  if (url.Get(CURLUPART_URL, resolved) != CURLUE_OK || !IsFollowable(resolved)) return std::nullopt;
  return resolved;
}

}  // namespace

LocationTarget ResolveLocation(std::string_view base_url, std::string_view location) {
  LocationTarget target;
  const std::optional<std::string> text = CleanLocation(location);
  if (!text) return target;

  UrlHandle url = UrlHandle::Create();
  if (!url || curl_url_set(url.get(), CURLUPART_URL, std::string(base_url).c_str(), 0) != CURLUE_OK) return target;
  std::string base_scheme;
  if (url.Get(CURLUPART_SCHEME, base_scheme) != CURLUE_OK) return target;

  const std::optional<LocationParts> parts = ReadLocation(*text, std::move(base_scheme));
  if (!parts) {
    target.kind = LocationTarget::Kind::kSchemeNotAllowed;
    return target;
  }
  const std::optional<std::string> reference = ReferenceFor(*parts);
  if (!reference) return target;
  std::optional<std::string> resolved = ResolvedUrl(url, *reference);
  if (!resolved) return target;
  target.kind = LocationTarget::Kind::kUrl;
  target.url = std::move(*resolved);
  return target;
}

}  // namespace tepsil::http
