#include "client/http/certificate_der.h"

#include <openssl/asn1.h>
#include <openssl/objects.h>
#include <openssl/x509.h>

#include <cstddef>

#include "client/runtime/ascii.h"

namespace tepsil::http {
namespace {

// One DER element: its identifier octet, its content, and all of it.
struct Element {
  unsigned char tag = 0;
  std::string_view content;
  std::string_view whole;
};

constexpr unsigned char kSequence = 0x30;
constexpr unsigned char kSet = 0x31;
constexpr unsigned char kInteger = 0x02;
constexpr unsigned char kObjectIdentifier = 0x06;
constexpr unsigned char kVersionTag = 0xA0;  // [0] EXPLICIT

// Takes the element at the front of `in`: a tag number below 31 and a
// definite length of at most four octets that fits in `in`.
std::optional<Element> TakeElement(std::string_view& in) {
  if (in.size() < 2) return std::nullopt;
  const auto tag = static_cast<unsigned char>(in[0]);
  if ((tag & 0x1F) == 0x1F) return std::nullopt;
  std::size_t header = 2;
  std::size_t length = static_cast<unsigned char>(in[1]);
  if (length >= 0x80) {
    const std::size_t octets = length & 0x7F;
    if (octets == 0 || octets > 4 || in.size() < 2 + octets) return std::nullopt;
    length = 0;
    for (std::size_t i = 0; i < octets; ++i) length = (length << 8) | static_cast<unsigned char>(in[2 + i]);
    header += octets;
  }
  if (length > in.size() - header) return std::nullopt;
  Element element{tag, in.substr(header, length), in.substr(0, header + length)};
  in.remove_prefix(header + length);
  return element;
}

std::optional<Element> TakeElement(std::string_view& in, unsigned char expected_tag) {
  std::optional<Element> element = TakeElement(in);
  if (!element || element->tag != expected_tag) return std::nullopt;
  return element;
}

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
    if (tag == kSequence || tag == kSet) return kKeptWhole;
    return std::nullopt;
  }
  return tag & 0x1F;
}

// The checks of CertainlyDecodes(), each on one element of a certificate
// in strict DER, so that each can stay simple: whatever is out of the
// ordinary is refused, as the decision then falls to OpenSSL's decoder.
namespace plain {

constexpr unsigned char kBoolean = 0x01;
constexpr unsigned char kBitString = 0x03;
constexpr unsigned char kOctetString = 0x04;
constexpr unsigned char kNull = 0x05;
constexpr unsigned char kUtf8StringTag = 0x0C;
constexpr unsigned char kPrintableStringTag = 0x13;
constexpr unsigned char kIa5StringTag = 0x16;
constexpr unsigned char kUtcTime = 0x17;
constexpr unsigned char kGeneralizedTime = 0x18;
constexpr unsigned char kExtensionsTag = 0xA3;  // [3] EXPLICIT
constexpr std::size_t kMaxNameSize = 1 << 16;

// Takes the element at the front of `in` if its tag is `tag` and its
// length is written in the fewest octets.
std::optional<Element> Take(std::string_view& in, unsigned char tag) {
  std::string_view rest = in;
  std::optional<Element> element = TakeElement(rest, tag);
  if (!element) return std::nullopt;
  const std::size_t length = element->content.size();
  std::size_t shortest_header = 2;
  for (std::size_t l = length; length >= 0x80 && l > 0; l >>= 8) ++shortest_header;
  if (element->whole.size() - length != shortest_header) return std::nullopt;
  in = rest;
  return element;
}

bool IsInteger(std::string_view content) {
  if (content.empty()) return false;
  if (content.size() == 1) return true;
  const auto first = static_cast<unsigned char>(content[0]);
  const auto second = static_cast<unsigned char>(content[1]);
  // The shortest form: the first nine bits are not all the same.
  return !(first == 0x00 && second < 0x80) && !(first == 0xFF && second >= 0x80);
}

bool IsObjectIdentifier(std::string_view content) {
  if (content.empty() || static_cast<unsigned char>(content.back()) >= 0x80) return false;
  for (std::size_t i = 0; i < content.size(); ++i) {
    // No sub-identifier starts with a padding octet.
    const bool starts_sub_identifier = i == 0 || static_cast<unsigned char>(content[i - 1]) < 0x80;
    if (starts_sub_identifier && static_cast<unsigned char>(content[i]) == 0x80) return false;
  }
  return true;
}

bool TakeObjectIdentifier(std::string_view& in) {
  std::optional<Element> oid = Take(in, kObjectIdentifier);
  return oid && IsObjectIdentifier(oid->content);
}

bool TakeBitString(std::string_view& in) {
  std::optional<Element> bits = Take(in, kBitString);
  return bits && !bits->content.empty() && bits->content[0] == 0;  // no unused bits
}

// AlgorithmIdentifier with no parameters, NULL or an OBJECT IDENTIFIER.
bool TakeAlgorithm(std::string_view& in) {
  std::optional<Element> algorithm = Take(in, kSequence);
  if (!algorithm) return false;
  std::string_view parts = algorithm->content;
  if (!TakeObjectIdentifier(parts)) return false;
  if (parts.empty()) return true;
  if (static_cast<unsigned char>(parts[0]) == kNull) {
    std::optional<Element> null = Take(parts, kNull);
    return null && null->content.empty() && parts.empty();
  }
  return TakeObjectIdentifier(parts) && parts.empty();
}

// Printable ASCII, or in UTF-8 also characters of two and three octets
// short of surrogates and non-characters, in their shortest form.
bool IsPlainText(std::string_view text, bool utf8) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n;) {
    const unsigned char lead = p[i];
    if (lead >= 0x20 && lead < 0x7F) {
      ++i;
      continue;
    }
    if (!utf8) return false;
    const auto continuation = [&](std::size_t at) { return at < n && (p[at] & 0xC0) == 0x80; };
    if (lead >= 0xC2 && lead <= 0xDF && continuation(i + 1)) {
      i += 2;
      continue;
    }
    if ((lead & 0xF0) != 0xE0 || !continuation(i + 1) || !continuation(i + 2)) return false;
    const std::uint32_t code_point = (lead & 0x0Fu) << 12 | (p[i + 1] & 0x3Fu) << 6 | (p[i + 2] & 0x3Fu);
    if (code_point < 0x800 || (code_point >= 0xD800 && code_point <= 0xDFFF) ||
        (code_point >= 0xFDD0 && code_point <= 0xFDEF) || code_point >= 0xFFFE)
      return false;
    i += 3;
  }
  return true;
}

bool TakeName(std::string_view& in) {
  std::optional<Element> name = Take(in, kSequence);
  if (!name || name->whole.size() > kMaxNameSize) return false;
  std::string_view relative_names = name->content;
  while (!relative_names.empty()) {
    std::optional<Element> relative_name = Take(relative_names, kSet);
    if (!relative_name || relative_name->content.empty()) return false;
    std::string_view attributes = relative_name->content;
    while (!attributes.empty()) {
      std::optional<Element> attribute = Take(attributes, kSequence);
      if (!attribute) return false;
      std::string_view parts = attribute->content;
      if (!TakeObjectIdentifier(parts) || parts.empty()) return false;
      const auto tag = static_cast<unsigned char>(parts[0]);
      if (tag != kPrintableStringTag && tag != kIa5StringTag && tag != kUtf8StringTag) return false;
      std::optional<Element> value = Take(parts, tag);
      if (!value || !parts.empty() || !IsPlainText(value->content, tag == kUtf8StringTag)) return false;
    }
  }
  return true;
}

// UTCTime or GeneralizedTime as certificates write them: digits and "Z".
bool TakeTime(std::string_view& in) {
  if (in.empty()) return false;
  const auto tag = static_cast<unsigned char>(in[0]);
  if (tag != kUtcTime && tag != kGeneralizedTime) return false;
  std::optional<Element> time = Take(in, tag);
  const std::size_t digits = tag == kUtcTime ? 12 : 14;
  if (!time || time->content.size() != digits + 1 || time->content.back() != 'Z') return false;
  for (std::size_t i = 0; i < digits; ++i)
    if (!IsAsciiDigit(time->content[i])) return false;
  return true;
}

bool TakeValidity(std::string_view& in) {
  std::optional<Element> validity = Take(in, kSequence);
  if (!validity) return false;
  std::string_view times = validity->content;
  return TakeTime(times) && TakeTime(times) && times.empty();
}

bool TakePublicKeyInfo(std::string_view& in) {
  std::optional<Element> info = Take(in, kSequence);
  if (!info) return false;
  std::string_view parts = info->content;
  return TakeAlgorithm(parts) && TakeBitString(parts) && parts.empty();
}

// [3] EXPLICIT SEQUENCE OF Extension; the values are not decoded here.
bool TakeExtensions(std::string_view& in) {
  std::optional<Element> tagged = Take(in, kExtensionsTag);
  if (!tagged) return false;
  std::string_view inner = tagged->content;
  std::optional<Element> list = Take(inner, kSequence);
  if (!list || !inner.empty() || list->content.empty()) return false;
  std::string_view extensions = list->content;
  while (!extensions.empty()) {
    std::optional<Element> extension = Take(extensions, kSequence);
    if (!extension) return false;
    std::string_view parts = extension->content;
    if (!TakeObjectIdentifier(parts)) return false;
    if (!parts.empty() && static_cast<unsigned char>(parts[0]) == kBoolean) {
      std::optional<Element> critical = Take(parts, kBoolean);
      if (!critical || critical->content.size() != 1) return false;
    }
    if (!Take(parts, kOctetString) || !parts.empty()) return false;
  }
  return true;
}

}  // namespace plain

}  // namespace

std::optional<std::string_view> SubjectNameDer(std::string_view der) {
  std::string_view rest = der;
  std::optional<Element> certificate = TakeElement(rest, kSequence);
  if (!certificate || !rest.empty()) return std::nullopt;
  std::string_view body = certificate->content;
  std::optional<Element> to_be_signed = TakeElement(body, kSequence);
  if (!to_be_signed) return std::nullopt;
  std::string_view fields = to_be_signed->content;
  std::optional<Element> field = TakeElement(fields);
  if (field && field->tag == kVersionTag) field = TakeElement(fields);
  if (!field || field->tag != kInteger) return std::nullopt;                // serial number
  for (int i = 0; i < 3; ++i)                                               // algorithm, issuer, validity
    if (!TakeElement(fields, kSequence)) return std::nullopt;
  std::optional<Element> subject = TakeElement(fields, kSequence);
  if (!subject) return std::nullopt;
  return subject->whole;
}

std::optional<std::uint64_t> NameMatchKey(std::string_view name_der) {
  std::string_view rest = name_der;
  std::optional<Element> name = TakeElement(rest, kSequence);
  if (!name || !rest.empty()) return std::nullopt;
  NameKeyBuilder key;
  std::string_view relative_names = name->content;
  while (!relative_names.empty()) {
    std::optional<Element> relative_name = TakeElement(relative_names, kSet);
    if (!relative_name) return std::nullopt;
    key.StartRelativeName();
    std::string_view attributes = relative_name->content;
    while (!attributes.empty()) {
      std::optional<Element> attribute = TakeElement(attributes, kSequence);
      if (!attribute) return std::nullopt;
      std::string_view parts = attribute->content;
      std::optional<Element> oid = TakeElement(parts, kObjectIdentifier);
      std::optional<Element> value = oid ? TakeElement(parts) : std::nullopt;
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


bool CertainlyDecodes(std::string_view der) {
  using namespace plain;
  std::string_view rest = der;
  std::optional<Element> certificate = Take(rest, kSequence);
  if (!certificate || !rest.empty()) return false;
  std::string_view parts = certificate->content;
  std::optional<Element> to_be_signed = Take(parts, kSequence);
  if (!to_be_signed || !TakeAlgorithm(parts) || !TakeBitString(parts) || !parts.empty()) return false;

  std::string_view fields = to_be_signed->content;
  if (!fields.empty() && static_cast<unsigned char>(fields[0]) == kVersionTag) {
    std::optional<Element> tagged = Take(fields, kVersionTag);
    if (!tagged) return false;
    std::string_view inner = tagged->content;
    std::optional<Element> version = Take(inner, kInteger);
    if (!version || !inner.empty() || version->content.size() != 1 ||
        static_cast<unsigned char>(version->content[0]) > 2) return false;
  }
  std::optional<Element> serial = Take(fields, kInteger);
  if (!serial || !IsInteger(serial->content)) return false;
  if (!TakeAlgorithm(fields) || !TakeName(fields) || !TakeValidity(fields) || !TakeName(fields) ||
      !TakePublicKeyInfo(fields))
    return false;
  return fields.empty() || (TakeExtensions(fields) && fields.empty());
}

}  // namespace tepsil::http
