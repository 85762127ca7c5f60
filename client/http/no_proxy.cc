#include "client/http/no_proxy.h"

#include <algorithm>
#include <cstring>

#include "client/http/url_text.h"

namespace tepsil::http {
namespace {

std::string_view WithoutFinalDot(std::string_view name) {
  if (!name.empty() && name.back() == '.') name.remove_suffix(1);
  return name;
}

// The target's host read once for all entries: an IP literal is compared
// as an address, anything else as a name.
struct Destination {
  std::optional<IpAddress> address;
  std::string_view name;  // without a final "."; empty when `address` is set
  int port = 0;
};

Destination DestinationOf(std::string_view host, int port) {
  Destination destination;
  destination.address = ParseIp(host);
  if (!destination.address) destination.name = WithoutFinalDot(host);
  destination.port = port;
  return destination;
}

// An entry other than "*", split into its host and its port.
struct Entry {
  std::string_view host;    // a name, an address or "address/bits"
  std::optional<int> port;  // nullopt when the entry names none
};

// Splits off an optional port: "[v6]:port" or "name:port"; a bare IPv6
// address has several colons and no port.  nullopt when the brackets or
// the port are malformed, so that the entry matches nothing.
std::optional<Entry> ParseEntry(std::string_view text) {
  Entry entry{text, std::nullopt};
  std::string_view port_text;
  if (text[0] == '[') {
    const std::size_t close = text.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    entry.host = text.substr(1, close - 1);
    const std::string_view after = text.substr(close + 1);
    if (!after.empty()) {
      if (after[0] != ':') return std::nullopt;
      port_text = after.substr(1);
      if (port_text.empty()) return std::nullopt;
    }
  } else if (std::count(text.begin(), text.end(), ':') == 1) {
    const std::size_t colon = text.find(':');
    entry.host = text.substr(0, colon);
    port_text = text.substr(colon + 1);
    if (port_text.empty()) return std::nullopt;
  }
  if (!port_text.empty()) {
    entry.port = ParsePort(port_text);
    if (!entry.port) return std::nullopt;
  }
  return entry;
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

// Whether `listed`, an address or "address/bits", covers `address`.
bool AddressMatches(std::string_view listed, const IpAddress& address) {
  const std::size_t slash = listed.find('/');
  const std::optional<IpAddress> network = ParseIp(listed.substr(0, slash));
  if (!network || network->family != address.family) return false;
  if (slash == std::string_view::npos) return network->bytes == address.bytes;
  const std::string_view bits_text = listed.substr(slash + 1);
  const int max_bits = static_cast<int>(network->size() * 8);
  if (bits_text.empty() || bits_text.size() > 3 || !std::all_of(bits_text.begin(), bits_text.end(), IsAsciiDigit))
    return false;
  const int bits = std::stoi(std::string(bits_text));
  return bits <= max_bits && InCidrRange(address, *network, bits);
}

// Whether `listed`, a domain with an optional leading "." or "*.", is
// `name` or a domain above it.
bool NameMatches(std::string_view listed, std::string_view name) {
  if (listed.find('/') != std::string_view::npos || ParseIp(listed)) return false;
  if (listed.starts_with("*.")) {
    listed.remove_prefix(2);
  } else if (listed.starts_with(".")) {
    listed.remove_prefix(1);
  }
  const std::string domain = AsciiLower(WithoutFinalDot(listed));
  if (domain.empty()) return false;
  if (name == domain) return true;
  return name.size() > domain.size() && name.ends_with(domain) && name[name.size() - domain.size() - 1] == '.';
}

// Whether the trimmed, non-empty `text` covers `destination` (nullopt when
// the URL has no readable host).
bool EntryMatches(std::string_view text, const std::optional<Destination>& destination) {
  if (text == "*") return true;
  if (!destination) return false;
  const std::optional<Entry> entry = ParseEntry(text);
  if (!entry || (entry->port && *entry->port != destination->port)) return false;
  if (destination->address) return AddressMatches(entry->host, *destination->address);
  return NameMatches(entry->host, destination->name);
}

}  // namespace

bool MatchesNoProxy(std::string_view no_proxy, const NoProxyTarget& target) {
  std::optional<Destination> destination;
  if (target.host) destination = DestinationOf(*target.host, target.port);
  while (true) {
    const std::size_t comma = no_proxy.find(',');
    std::string_view entry = no_proxy.substr(0, comma);
    const std::size_t first = entry.find_first_not_of(" \t");
    if (first != std::string_view::npos) {
      entry = entry.substr(first, entry.find_last_not_of(" \t") - first + 1);
      if (EntryMatches(entry, destination)) return true;
    }
    if (comma == std::string_view::npos) return false;
    no_proxy.remove_prefix(comma + 1);
  }
}

}  // namespace tepsil::http
