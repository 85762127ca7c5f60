#include "client/http/name_match_key.h"

#include <openssl/asn1.h>
#include <openssl/objects.h>
#include <openssl/x509.h>

#include <cstddef>

#include "client/http/der_element.h"
#include "client/runtime/ascii.h"

namespace tepsil::http {
namespace {

// Universal tag numbers (and OpenSSL's type numbers) of the string types
// whose values OpenSSL compares in canonical form: as UTF-8, with ASCII
// letters in lower case and runs of white space made one blank, without
// leading or trailing white space.  Values of other types are compared as
// they stand, type and bytes.
constexpr int kUtf8String = 12;
constexpr int kPrintableString = 19;
constexpr int kT61String = 20;
constexpr int kIa5String = 22;
constexpr int kUniversalString = 28;
constexpr int kBmpString = 30;
// A value OpenSSL keeps whole (a constructed one, another class of tag).
constexpr int kKeptWhole = -1;

// 64-bit FNV-1a.
class Fnv {
 public:
  void Add(unsigned char byte) { hash_ = (hash_ ^ byte) * 0x100000001B3ULL; }
  void Add(std::string_view bytes) {
    for (char c : bytes) Add(static_cast<unsigned char>(c));
  }
  std::uint64_t value() const { return hash_; }

 private:
  std::uint64_t hash_ = 0xCBF29CE484222325ULL;
};

// A bijective mix, so that sums of attribute hashes stay spread out.
std::uint64_t Mix(std::uint64_t x) {
  x ^= x >> 30;
  x *= 0xBF58476D1CE4E5B9ULL;
  x ^= x >> 27;
  x *= 0x94D049BB133111EBULL;
  x ^= x >> 31;
  return x;
}

// Adds the ASCII characters of a canonically compared value that survive
// canonical form unchanged up to letter case: everything but white space,
// in lower case.  Characters beyond ASCII are left out, so two values with
// the same canonical form always add the same bytes.
class CanonicalFold {
 public:
  explicit CanonicalFold(Fnv& hash) : hash_(hash) {}

  void Add(std::string_view value, int type) {
    const auto* p = reinterpret_cast<const unsigned char*>(value.data());
    const std::size_t n = value.size();
    switch (type) {
      case kUtf8String:
        for (std::size_t i = 0; i < n;) i += AddUtf8Sequence(p + i, n - i);
        break;
      case kBmpString:
        for (std::size_t i = 0; i + 2 <= n; i += 2) AddCodePoint(std::uint32_t{p[i]} << 8 | p[i + 1]);
        break;
      case kUniversalString:
        for (std::size_t i = 0; i + 4 <= n; i += 4)
          AddCodePoint(std::uint32_t{p[i]} << 24 | std::uint32_t{p[i + 1]} << 16 | std::uint32_t{p[i + 2]} << 8 |
                       p[i + 3]);
        break;
      default:  // one byte, one character
        for (std::size_t i = 0; i < n; ++i) AddCodePoint(p[i]);
    }
  }

 private:
  void AddCodePoint(std::uint32_t code_point) {
    if (code_point >= 0x80) return;
    const auto c = static_cast<unsigned char>(code_point);
    if (c == ' ' || (c >= '\t' && c <= '\r')) return;
    hash_.Add(static_cast<unsigned char>(AsciiLower(static_cast<char>(c))));
  }

  // Adds the character that starts at `p`, read leniently (OpenSSL refuses
  // a name with malformed UTF-8 anyway), and returns its length.
  std::size_t AddUtf8Sequence(const unsigned char* p, std::size_t available) {
    const unsigned char lead = p[0];
    std::size_t length = 1;
    std::uint32_t code_point = lead;
    if (lead >= 0x80) {
      int continuation = 0;
      if ((lead & 0xE0) == 0xC0) continuation = 1;
      else if ((lead & 0xF0) == 0xE0) continuation = 2;
      else if ((lead & 0xF8) == 0xF0) continuation = 3;
      else if ((lead & 0xFC) == 0xF8) continuation = 4;
      else if ((lead & 0xFE) == 0xFC) continuation = 5;
      code_point = lead & (0x3F >> continuation);
      for (int i = 1; i <= continuation && length < available; ++i, ++length)
        code_point = (code_point << 6) | (p[i] & 0x3F);
      if (continuation == 0) code_point = 0x80;  // a stray byte
    }
    AddCodePoint(code_point);
    return length;
  }

  Fnv& hash_;
};

// Builds the key of a name from its relative distinguished names in order,
// each a set of attributes in any order.  Empty sets leave no trace, as in
// OpenSSL's canonical form.
class NameKeyBuilder {
 public:
  void StartRelativeName() { CloseRelativeName(); }

  // `oid` is the content of the attribute's OBJECT IDENTIFIER; `type` the
  // value's universal tag number, or kKeptWhole.
  void AddAttribute(std::string_view oid, int type, std::string_view value) {
    Fnv hash;
    hash.Add(static_cast<unsigned char>(oid.size()));
    hash.Add(oid);
    switch (type) {
      case kUtf8String:
      case kPrintableString:
      case kT61String:
      case kIa5String:
      case kUniversalString:
      case kBmpString:
        hash.Add(1);
        CanonicalFold(hash).Add(value, type);
        break;
      default:  // compared as it stands: its bytes are no part of the key
        hash.Add(2);
    }
    // A sum, so that the order of attributes within a set does not count.
    relative_sum_ += Mix(hash.value());
    ++attributes_;
  }

  std::uint64_t Finish() {
    CloseRelativeName();
    return Mix(key_);
  }

 private:
  void CloseRelativeName() {
    if (attributes_ > 0) key_ = Mix(key_ ^ relative_sum_) + 1;
    relative_sum_ = 0;
    attributes_ = 0;
  }

  std::uint64_t key_ = 0;
  std::uint64_t relative_sum_ = 0;
  int attributes_ = 0;
};

// The type under which OpenSSL keeps a name value with identifier `tag`,
// or nullopt for a string in constructed (BER) form, which OpenSSL
// flattens.
std::optional<int> ValueType(unsigned char tag) {
  constexpr unsigned char kClassBits = 0xC0;
  constexpr unsigned char kConstructed = 0x20;
  if ((tag & kClassBits) != 0) return kKeptWhole;
  if ((tag & kConstructed) != 0) {
    if (tag == kDerSequence || tag == kDerSet) return kKeptWhole;
    return std::nullopt;
  }
  return tag & 0x1F;
}

}  // namespace

std::optional<std::uint64_t> NameMatchKey(std::string_view name_der) {
  std::string_view rest = name_der;
  std::optional<DerElement> name = TakeDerElement(rest, kDerSequence);
  if (!name || !rest.empty()) return std::nullopt;
  NameKeyBuilder key;
  std::string_view relative_names = name->content;
  while (!relative_names.empty()) {
    std::optional<DerElement> relative_name = TakeDerElement(relative_names, kDerSet);
    if (!relative_name) return std::nullopt;
    key.StartRelativeName();
    std::string_view attributes = relative_name->content;
    while (!attributes.empty()) {
      std::optional<DerElement> attribute = TakeDerElement(attributes, kDerSequence);
      if (!attribute) return std::nullopt;
      std::string_view parts = attribute->content;
      std::optional<DerElement> oid = TakeDerElement(parts, kDerObjectIdentifier);
      std::optional<DerElement> value = oid ? TakeDerElement(parts) : std::nullopt;
      if (!value || !parts.empty()) return std::nullopt;
      const std::optional<int> type = ValueType(value->tag);
      if (!type) return std::nullopt;
      key.AddAttribute(oid->content, *type, value->content);
    }
  }
  return key.Finish();
}

std::uint64_t NameMatchKey(const X509_NAME* name) {
  NameKeyBuilder key;
  const int count = X509_NAME_entry_count(name);
  int current_set = -1;
  for (int i = 0; i < count; ++i) {
    const X509_NAME_ENTRY* entry = X509_NAME_get_entry(name, i);
    const int set = X509_NAME_ENTRY_set(entry);
    if (i == 0 || set != current_set) key.StartRelativeName();
    current_set = set;
    const ASN1_OBJECT* object = X509_NAME_ENTRY_get_object(entry);
    const ASN1_STRING* value = X509_NAME_ENTRY_get_data(entry);
    const std::string_view oid(reinterpret_cast<const char*>(OBJ_get0_data(object)), OBJ_length(object));
    const std::string_view bytes(reinterpret_cast<const char*>(ASN1_STRING_get0_data(value)),
                                 static_cast<std::size_t>(ASN1_STRING_length(value)));
    // V_ASN1_OTHER and the like are negative: kept whole, like kKeptWhole.
    key.AddAttribute(oid, ASN1_STRING_type(value), bytes);
  }
  return key.Finish();
}

}  // namespace tepsil::http
