// Reading DER one element at a time, for the walks over a certificate's
// outer structure that spare decoding it.
#ifndef TEPSIL_CLIENT_HTTP_DER_ELEMENT_H_
#define TEPSIL_CLIENT_HTTP_DER_ELEMENT_H_

#include <cstddef>
#include <optional>
#include <string_view>

namespace tepsil::http {

// One DER element: its identifier octet, its content, and all of it
// (identifier, length and content).  Both views point into the input.
struct DerElement {
  unsigned char tag = 0;
  std::string_view content;
  std::string_view whole;
};

// Identifier octets met on the way to a certificate's subject and in names.
inline constexpr unsigned char kDerSequence = 0x30;
inline constexpr unsigned char kDerSet = 0x31;
inline constexpr unsigned char kDerInteger = 0x02;
inline constexpr unsigned char kDerObjectIdentifier = 0x06;
inline constexpr unsigned char kDerVersionTag = 0xA0;  // a certificate's [0] EXPLICIT

// Takes the element at the front of `in` and moves `in` past it: an
// element with a tag number below 31 and a definite length, written in at
// most four octets, that fits in `in`.  Nullopt, leaving `in` as it was,
// for anything else.  Inline, as the name walk calls it for every part of
// every name.
inline std::optional<DerElement> TakeDerElement(std::string_view& in) {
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
  DerElement element{tag, in.substr(header, length), in.substr(0, header + length)};
  in.remove_prefix(header + length);
  return element;
}

// The same when the element's identifier octet is `expected_tag`; when it
// is another, nullopt, with `in` moved past that element (the walks give up
// then).
inline std::optional<DerElement> TakeDerElement(std::string_view& in, unsigned char expected_tag) {
  std::optional<DerElement> element = TakeDerElement(in);
  if (!element || element->tag != expected_tag) return std::nullopt;
  return element;
}

}  // namespace tepsil::http

#endif  // TEPSIL_CLIENT_HTTP_DER_ELEMENT_H_
