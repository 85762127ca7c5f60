/*
 * Two readers of an X.509 certificate in DER. SubjectNameDer walks only as far as the subject with
 * TakeDerElement, checking tags but not contents, and returns the subject's whole encoding.
 * CertainlyDecodes walks every field with the plain checks, each built on Take, which demands the
 * expected one-octet tag and a length header in the fewest octets. It answers true only when the
 * input is used up by fields of exactly the expected shapes, in order.
 */
#include "client/http/certificate_der.h"

#include <cstddef>
#include <cstdint>

#include "client/http/der_element.h"
#include "client/runtime/ascii.h"

namespace tepsil::http {
namespace {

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
// Caps a whole encoded Name, its header included, at 65536 bytes.
constexpr std::size_t kMaxNameSize = 1 << 16;

// Takes the element at the front of `in` if its tag is `tag` and its
// length is written in the fewest octets.
std::optional<DerElement> Take(std::string_view& in, unsigned char tag) {
  // Works on a copy, so `in` stays put whenever the element is refused.
  std::string_view rest = in;
  std::optional<DerElement> element = TakeDerElement(rest, tag);
  if (!element) return std::nullopt;
  const std::size_t length = element->content.size();
  std::size_t shortest_header = 2;
  // Two header octets for lengths below 0x80, else one more per length octet: 200 gives 3 (tag,
  // 0x81, 0xC8), 300 gives 4 (tag, 0x82, 0x01, 0x2C).
  for (std::size_t l = length; length >= 0x80 && l > 0; l >>= 8) ++shortest_header;
  if (element->whole.size() - length != shortest_header) return std::nullopt;
  in = rest;
  return element;
}

bool IsInteger(std::string_view content) {
  if (content.empty()) return false;
  // One octet is always the shortest form.
  if (content.size() == 1) return true;
  const auto first = static_cast<unsigned char>(content[0]);
  const auto second = static_cast<unsigned char>(content[1]);
  // The shortest form: the first nine bits are not all the same.
  return !(first == 0x00 && second < 0x80) && !(first == 0xFF && second >= 0x80);
}

bool IsObjectIdentifier(std::string_view content) {
  // The last octet has its high bit clear because it ends the last sub-identifier; empty content
  // is refused.
  if (content.empty() || static_cast<unsigned char>(content.back()) >= 0x80) return false;
  for (std::size_t i = 0; i < content.size(); ++i) {
    // No sub-identifier starts with a padding octet.
    const bool starts_sub_identifier = i == 0 || static_cast<unsigned char>(content[i - 1]) < 0x80;
    if (starts_sub_identifier && static_cast<unsigned char>(content[i]) == 0x80) return false;
  }
  return true;
}

bool TakeObjectIdentifier(std::string_view& in) {
  std::optional<DerElement> oid = Take(in, kDerObjectIdentifier);
  return oid && IsObjectIdentifier(oid->content);
}

bool TakeBitString(std::string_view& in) {
  std::optional<DerElement> bits = Take(in, kBitString);
  // The first octet counts the unused bits, so empty content has no such count and is refused.
  return bits && !bits->content.empty() && bits->content[0] == 0;  // no unused bits
}

// AlgorithmIdentifier with no parameters, NULL or an OBJECT IDENTIFIER.
bool TakeAlgorithm(std::string_view& in) {
  std::optional<DerElement> algorithm = Take(in, kDerSequence);
  if (!algorithm) return false;
  std::string_view parts = algorithm->content;
  if (!TakeObjectIdentifier(parts)) return false;
  // Parameters may be absent; a NULL must be empty and last, and anything else must be one OBJECT
  // IDENTIFIER and nothing more.
  if (parts.empty()) return true;
  if (static_cast<unsigned char>(parts[0]) == kNull) {
    std::optional<DerElement> null = Take(parts, kNull);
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
    // Printable ASCII only, 0x20 to 0x7E: control characters and DEL are refused in both modes.
    if (lead >= 0x20 && lead < 0x7F) {
      ++i;
      continue;
    }
    if (!utf8) return false;
    const auto continuation = [&](std::size_t at) { return at < n && (p[at] & 0xC0) == 0x80; };
    // Leads 0xC2 to 0xDF start two-octet characters; 0xC0 and 0xC1 would only encode values below
    // 0x80.
    if (lead >= 0xC2 && lead <= 0xDF && continuation(i + 1)) {
      i += 2;
      continue;
    }
    // Only leads 0xE0 to 0xEF pass here, so every four-octet character is refused.
    if ((lead & 0xF0) != 0xE0 || !continuation(i + 1) || !continuation(i + 2)) return false;
    // E.g. E2 82 AC decodes to 0x2000 | 0x80 | 0x2C = 0x20AC, which passes the checks below.
    const std::uint32_t code_point = (lead & 0x0Fu) << 12 | (p[i + 1] & 0x3Fu) << 6 | (p[i + 2] & 0x3Fu);
    // Refuses overlong forms below 0x800, surrogates, the non-characters FDD0 to FDEF, and FFFE
    // and FFFF.
    if (code_point < 0x800 || (code_point >= 0xD800 && code_point <= 0xDFFF) ||
        (code_point >= 0xFDD0 && code_point <= 0xFDEF) || code_point >= 0xFFFE)
      return false;
    i += 3;
  }
  return true;
}

bool TakeName(std::string_view& in) {
  std::optional<DerElement> name = Take(in, kDerSequence);
  if (!name || name->whole.size() > kMaxNameSize) return false;
  std::string_view relative_names = name->content;
  while (!relative_names.empty()) {
    std::optional<DerElement> relative_name = Take(relative_names, kDerSet);
    // Every relative name must hold at least one attribute.
    if (!relative_name || relative_name->content.empty()) return false;
    std::string_view attributes = relative_name->content;
    while (!attributes.empty()) {
      std::optional<DerElement> attribute = Take(attributes, kDerSequence);
      if (!attribute) return false;
      std::string_view parts = attribute->content;
      // Each attribute is a type OID and exactly one value in one of three string types; only
      // UTF8String admits non-ASCII text.
      if (!TakeObjectIdentifier(parts) || parts.empty()) return false;
      const auto tag = static_cast<unsigned char>(parts[0]);
      if (tag != kPrintableStringTag && tag != kIa5StringTag && tag != kUtf8StringTag) return false;
      std::optional<DerElement> value = Take(parts, tag);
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
  std::optional<DerElement> time = Take(in, tag);
  // UTCTime must be 13 octets and GeneralizedTime 15: all digits, then 'Z'; the digits are not
  // checked as calendar values.
  const std::size_t digits = tag == kUtcTime ? 12 : 14;
  if (!time || time->content.size() != digits + 1 || time->content.back() != 'Z') return false;
  for (std::size_t i = 0; i < digits; ++i)
    if (!IsAsciiDigit(time->content[i])) return false;
  return true;
}

bool TakeValidity(std::string_view& in) {
  std::optional<DerElement> validity = Take(in, kDerSequence);
  if (!validity) return false;
  std::string_view times = validity->content;
  // Exactly two times, not before and not after, with nothing following them.
  return TakeTime(times) && TakeTime(times) && times.empty();
}

bool TakePublicKeyInfo(std::string_view& in) {
  std::optional<DerElement> info = Take(in, kDerSequence);
  if (!info) return false;
  std::string_view parts = info->content;
  return TakeAlgorithm(parts) && TakeBitString(parts) && parts.empty();
}

// [3] EXPLICIT SEQUENCE OF Extension; the values are not decoded here.
bool TakeExtensions(std::string_view& in) {
  std::optional<DerElement> tagged = Take(in, kExtensionsTag);
  if (!tagged) return false;
  std::string_view inner = tagged->content;
  std::optional<DerElement> list = Take(inner, kDerSequence);
  // The explicit wrapper must hold only the list, and an empty list is refused.
  if (!list || !inner.empty() || list->content.empty()) return false;
  std::string_view extensions = list->content;
  while (!extensions.empty()) {
    std::optional<DerElement> extension = Take(extensions, kDerSequence);
    if (!extension) return false;
    std::string_view parts = extension->content;
    if (!TakeObjectIdentifier(parts)) return false;
    // The critical flag is optional and must be one octet, whatever its value; the OCTET STRING
    // value must come last.
    if (!parts.empty() && static_cast<unsigned char>(parts[0]) == kBoolean) {
      std::optional<DerElement> critical = Take(parts, kBoolean);
      if (!critical || critical->content.size() != 1) return false;
    }
    if (!Take(parts, kOctetString) || !parts.empty()) return false;
  }
  return true;
}

}  // namespace plain

}  // namespace

// Uses TakeDerElement directly, so long-form lengths are accepted here, and nothing after the
// subject is read.
std::optional<std::string_view> SubjectNameDer(std::string_view der) {
  std::string_view rest = der;
  std::optional<DerElement> certificate = TakeDerElement(rest, kDerSequence);
  if (!certificate || !rest.empty()) return std::nullopt;
  std::string_view body = certificate->content;
  std::optional<DerElement> to_be_signed = TakeDerElement(body, kDerSequence);
  if (!to_be_signed) return std::nullopt;
  std::string_view fields = to_be_signed->content;
  std::optional<DerElement> field = TakeDerElement(fields);
  // An element with the version tag is skipped, so the next one must be the serial INTEGER.
  if (field && field->tag == kDerVersionTag) field = TakeDerElement(fields);
  if (!field || field->tag != kDerInteger) return std::nullopt;  // serial number
  // These three are checked only for their SEQUENCE tag.
  for (int i = 0; i < 3; ++i)                                 // algorithm, issuer, validity
    if (!TakeDerElement(fields, kDerSequence)) return std::nullopt;
  std::optional<DerElement> subject = TakeDerElement(fields, kDerSequence);
  if (!subject) return std::nullopt;
  // `whole` includes the tag and length, so the caller gets the subject as a complete DER Name.
  return subject->whole;
}

bool CertainlyDecodes(std::string_view der) {
  using namespace plain;
  std::string_view rest = der;
  // Trailing bytes after the certificate make it refused.
  std::optional<DerElement> certificate = Take(rest, kDerSequence);
  if (!certificate || !rest.empty()) return false;
  std::string_view parts = certificate->content;
  std::optional<DerElement> to_be_signed = Take(parts, kDerSequence);
  // The outer SEQUENCE holds exactly three things: the signed part, the signature algorithm and
  // the signature bits.
  if (!to_be_signed || !TakeAlgorithm(parts) || !TakeBitString(parts) || !parts.empty()) return false;

  std::string_view fields = to_be_signed->content;
  if (!fields.empty() && static_cast<unsigned char>(fields[0]) == kDerVersionTag) {
    std::optional<DerElement> tagged = Take(fields, kDerVersionTag);
    if (!tagged) return false;
    std::string_view inner = tagged->content;
    std::optional<DerElement> version = Take(inner, kDerInteger);
    // X.509 writes versions 1 to 3 as 0 to 2, in one octet.
    if (!version || !inner.empty() || version->content.size() != 1 ||
        static_cast<unsigned char>(version->content[0]) > 2) return false;
  }
  std::optional<DerElement> serial = Take(fields, kDerInteger);
  if (!serial || !IsInteger(serial->content)) return false;
  if (!TakeAlgorithm(fields) || !TakeName(fields) || !TakeValidity(fields) || !TakeName(fields) ||
      !TakePublicKeyInfo(fields))
    return false;
  // After the key info, either nothing or the [3] extensions as the last field; any other field,
  // such as a unique identifier, is refused.
  return fields.empty() || (TakeExtensions(fields) && fields.empty());
}

}  // namespace tepsil::http
